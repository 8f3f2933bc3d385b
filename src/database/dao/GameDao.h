#pragma once

#include "core/models/GameModel.h"
#include "database/dao/DaoSql.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// SQL of the "games" table. A game is active while end_time is NULL, finished and
// unpaid once it has an end time, paid when status is 'paid'. Games have no soft
// delete. Every change a settlement makes marks the row unsent, so the service
// learns of it and the next pull does not undo it.
//
// Statement failures throw DatabaseError.
class GameDao
{
public:
    static GameDao &instance();

    qint64 insertOrReplace(const GameModel &game) const; // the new row id
    QList<GameModel> getAll() const; // newest first
    std::optional<GameModel> getById(qint64 id) const;
    QList<GameModel> getByTableId(qint64 tableId) const; // newest first
    std::optional<GameModel> getActiveByTableId(qint64 tableId) const;
    // Every game whose status is 'unpaid', running ones included; writes a trace
    // of the raw rows and the parsed games to the debug log.
    QList<GameModel> getUnpaidGames() const;
    // Ends the running game unpaid: a ticket or payment mode it had is cleared.
    // False, and nothing written, when the game has ended already (a second stop
    // would rewrite its bill) or is not there.
    bool endGame(qint64 id, const QString &endTime, const QString &memberIdsJson, const QString &productsJson,
                 double totalPrice) const;
    void updateMemberIds(qint64 id, const QList<qint64> &memberIds) const;
    // A game's canteen lines and total after lines joined its bill; unsent again.
    void setBill(qint64 id, const QString &productsJson, double totalPrice) const;
    void markTicketPaid(const QString &paymentMode, qint64 ticketId) const;
    // The game's settlement as the service has it (status, mode, ticket); the row
    // counts as sent.
    void setSettlementFromService(qint64 id, const QString &status, const std::optional<QString> &paymentMode,
                                  std::optional<qint64> ticketId) const;
    QList<GameModel> getByTicketId(qint64 ticketId) const;
    // An empty list changes nothing.
    void assignTicket(const QList<qint64> &gameIds, qint64 ticketId) const;
    void deleteGame(qint64 id) const; // "delete" is a C++ keyword
    void migrateTableId(qint64 fromTableId, qint64 toTableId) const;
    void markSynced(qint64 id, qint64 serverId) const;
    // Ours is newer than the copy a service restored from a backup holds: sent again as
    // it stands, remembered as a game the service had (its key kept, see wasOnService).
    void markUnsent(qint64 id, const QString &entity) const;
    // The service's id of a game that changed again while it was being sent: it
    // stays unsent, and its next send updates that record.
    void recordServerId(qint64 id, qint64 serverId) const;
    // A running game whose record the service no longer has: sent afresh next time.
    void forgetServerId(qint64 id) const;
    // A game the service lost (restored from a backup): sent again as new, under its key.
    void resendAsNew(qint64 id, const QString &entity) const;
    // Whether the game was on the service before (pulled, or sent again after a loss).
    bool wasOnService(qint64 id) const;
    // The key the game's first send carries: the one it came with from another counter,
    // or this device's own.
    QString recordKeyOf(qint64 id, const QString &entity) const;
    void setRecordKey(qint64 id, const QString &key) const;
    std::optional<qint64> idWithRecordKey(const QString &key) const;
    // Whether the game was started at another counter (it keeps that counter's key).
    bool isFromElsewhere(qint64 id, const QString &entity) const;
    QList<GameModel> getPendingSync() const; // oldest first
    int getPendingSyncCount() const;
    std::optional<GameModel> getByServerId(qint64 serverId) const;
    // Replaces the row with the service's copy, marked synced.
    void updateFromServer(qint64 id, const GameModel &serverGame) const;
    QSet<qint64> getAllServerIds() const;

    // How the game names its table, members and products (the "refs" column): kOwnRefs,
    // kElsewhereRefs, or none for an older counter's game kept as it came.
    static inline const QString kOwnRefs = QStringLiteral("service");
    static inline const QString kElsewhereRefs = QStringLiteral("elsewhere");
    std::optional<QString> refsOf(qint64 id) const;
    void setRefs(qint64 id, const std::optional<QString> &refs) const;
    void deleteByServerId(qint64 serverId) const;

private:
    GameDao() = default;

    // The unsent count as last counted, and the state of the data it was counted
    // in. Counting scans every game, and a start asks for the count after every
    // insert; as long as nothing but our own inserts changed the data since, the
    // count is carried forward instead.
    struct PendingCount
    {
        daosql::ChangeStamp stamp;
        int count = 0;
    };
    mutable std::optional<PendingCount> m_pendingCount;

    QList<GameModel> select(const QString &where, const QVariantList &args, const QString &orderBy,
                            int limit = 0) const;
};
