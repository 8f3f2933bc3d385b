#pragma once

#include "database/dao/DaoSql.h"

#include "core/models/GameModel.h"
#include "core/models/MemberModel.h"
#include "services/GameUpload.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class ConnectivityService;
class GameDao;
class GameLineDao;
class GameService;
struct ServicePage;
template <typename K, typename V>
class QHash;
template <typename T>
class QSet;

// The games. A game is written locally only; it reaches the service through
// syncPending() (the monitoring screen's sync control) or the synchronisation.
// Database errors reach the caller; service failures never do.
class GameRepository
{
public:
    static GameRepository &instance();

    // Stores a new game unsent, with created and updated now when it has none.
    GameModel createGame(const GameModel &game);
    QList<GameModel> getLocalGames();
    QList<GameModel> getUnpaidGames();
    // False when the game has ended already (or is gone): a game is ended once.
    bool endGame(const QString &endTime, qint64 id, const QString &memberIdsJson, const QString &productsJson,
                 double totalPrice);
    void updateMemberIds(qint64 id, const QList<qint64> &memberIds);
    std::optional<GameModel> getActiveByTableId(qint64 tableId);
    void markTicketPaid(const QString &paymentMode, qint64 ticketId);
    // Settles a ticket in one transaction: its games are marked paid with the
    // payment mode, the settlement is kept to be sent once, and, when a member is
    // named, the amount is added to that member's khata balance with the debit
    // that travels with the settlement. All of it is written or none. Returns the
    // charged member as stored, none without one. Throws DatabaseError when the
    // store refuses, when the ticket was settled here already, and when the member
    // is not (or no longer) in the store: a khata settlement must charge someone.
    std::optional<MemberModel> settleTicket(qint64 ticketId, const QString &paymentMode, std::optional<qint64> memberId,
                                            double amount);

    // What became of the settlements sent.
    struct SettlementsSent
    {
        int sent = 0;
        // Tickets another counter had settled first: their games and the member's
        // balance are now as the service has them.
        QList<qint64> settledElsewhere;
    };
    // Sends the settlements the service has not taken (only that ticket's, when
    // given), each once its games are on the service (they are sent first, as
    // unpaid). A settlement whose games or member are not on the service yet waits.
    // Stops at the first failure of the connection. Never throws.
    QCoro::Task<SettlementsSent> sendSettlements(std::optional<qint64> onlyTicket = std::nullopt);
    void assignTicket(const QList<qint64> &gameIds, qint64 ticketId);
    void deleteLocalGame(qint64 id);
    void migrateGames(qint64 fromTableId, qint64 toTableId);
    int getPendingSyncCount();
    // Changes whenever anything is written to the local database (or another
    // database is opened): equal stamps mean a reload would read the same games.
    daosql::ChangeStamp changeStamp() const;

    // The table's games (its local id), newest first. Online, the service's history of
    // the table (asked for by its service id) is merged
    // in first: a game it has that we lack is added, a synced local copy is
    // replaced; a local game with unsent changes is left as it is. A failing
    // fetch or an unusable answer ends the merge; what was merged stays.
    QCoro::Task<QList<GameModel>> getTableHistory(qint64 tableId);
    // True for a running game pulled from another counter: only that counter holds its
    // added games and canteen lines, so it is stopped there.
    bool isStartedElsewhere(qint64 id) const;
    // Deletes the game on the service and then here. False when offline, when
    // the service never had it, or on any failure but one: the service's refusal
    // (409, a game settled on khata there) is thrown with its message.
    QCoro::Task<bool> deleteGame(const GameModel &game);
    // Sends every unsent game, oldest first, and marks each sent. A failing game
    // is logged and left for the next run. Returns how many were sent.
    QCoro::Task<int> syncPending();
    // The pull of games from the service. With a cursor from an earlier pull only the
    // games changed or deleted since are asked for, page by page; without one (first
    // sign-in on this device, a new database) every game is, in pages when the service
    // pages. Each page is merged in one transaction and the cursor kept after it. A
    // service that does not page answers the whole list, merged as it always was.
    QCoro::Task<> syncWithServer();

    // The canteen lines of a running game, in the order they were sold.
    QList<GameProduct> canteenLines(qint64 gameId);
    // Lines an older version kept in the preferences for a running game (their stock is
    // out already): stored as the game's lines, once; a game with lines keeps its own.
    void adoptKeptLines(qint64 gameId, const QList<GameProduct> &lines);
    // Lines of games that ended without them (stopped at another counter and pulled,
    // or ended before this card could stop them) join those games' bills, and the
    // games go to the service again. Answers how many games took lines.
    int billLinesOfEndedGames();

    GameRepository(const GameRepository &) = delete;
    GameRepository &operator=(const GameRepository &) = delete;

private:
    GameRepository();

    // What the service is told about the game. A game started here or pulled from
    // another counter names its table, members and canteen products by the service's
    // ids; an older counter's game goes back with the ids it came with. None, with the
    // reason in *waiting, while one of those records is not on the service yet: the
    // game waits for it.
    std::optional<GameUpload> uploadOf(const GameModel &game, QString *waiting) const;
    // The service's games as this counter keeps them: a game that names the service's
    // ids gets the local rows holding them. A table this counter has never had is kept
    // as a hidden row (TableDao); a member it does not have is left out; a canteen line
    // whose product it does not have keeps its name and price with product 0.
    QList<QVariantMap> mapToLocal(const QList<QVariantMap> &items) const;
    // True when a game among the items names a table, member or product that no local
    // row holds yet.
    bool namesUnknownRecords(const QList<QVariantMap> &items) const;
    // The lists a game may name, pulled before games that name records not here yet.
    QCoro::Task<> pullReferencedLists();
    // Pulls those lists when the items name a record not here yet; true when it did.
    QCoro::Task<bool> pullListsNamedBy(QList<QVariantMap> items);
    // After a service game was stored in the row: the row names its records as the
    // service's copy does. A new row of a game with service ids is another counter's.
    void followRefs(qint64 localId, const QVariantMap &item, bool inserted) const;

    // A service game this device sent whose answer was lost, recognised by its
    // key: the local row takes its id. True when the item was dealt with so.
    bool mapByKey(const QVariantMap &item, qint64 serverId);
    // Deletes on the service the games deleted here that it turned out to hold (their
    // first send's answer was lost). Never throws.
    QCoro::Task<> sendMarkedDeletes();
    // A game of the service's not held here: stored as synced, with its key.
    void insertPulled(const GameModel &serverGame, const QVariantMap &item);
    // The service answered 404 to a resend: the game was deleted there.
    void goneFromService(qint64 id, qint64 serverId);

    // Merges one page: its games (a local game with unsent changes keeps them) and the
    // games deleted on the service (unless they have unsent changes here). `seen`
    // collects the service ids of a full pull.
    void applyPage(const QList<QVariantMap> &items, const QList<GameModel> &games, const QList<qint64> &deleted,
                   QSet<qint64> *seen, int *merged, int *removed);
    // The whole list of a service that does not page.
    void mergeWholeList(const QList<QVariantMap> &items, const QHash<qint64, GameModel> &syncedBefore);
    static GameModel keepingSettlement(QVariantMap item, const GameModel &local);
    // Sends one game; true when the service has it as it stands here (or had it no more).
    QCoro::Task<bool> uploadGame(GameModel game);
    void applySettledElsewhere(qint64 ticketId, const QVariantMap &settlement);
    void applySettled(qint64 ticketId, const QVariantMap &answer);

    GameDao &m_dao;
    GameLineDao &m_lines;
    GameService &m_service;
    ConnectivityService &m_connectivity;
    // The page being merged belongs to a whole pull after the service lost records.
    bool m_restoringPull = false;
};
