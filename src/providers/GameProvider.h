#pragma once

#include "core/models/GameModel.h"
#include "core/models/MemberModel.h"
#include "core/models/PlayerMode.h"
#include "core/models/SelectedCanteenItem.h"
#include "providers/GameHistoryIndex.h"
#include "providers/GameIndex.h"
#include "providers/LogFrame.h"
#include "providers/Settlement.h"
#include "providers/TableSession.h"
#include "providers/TableSessions.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class MemberProvider;
class TableTriggers;

// The shared state of play: the games (in the local database through
// GameRepository), which tables run, what each table's running session has cost so
// far, and which games wait for payment. One instance for the whole run; screens
// observe changed(). Failures become the text in error(); nothing is thrown.
//
// A table session (the games played on a table since its session began) lives in
// memory and is saved to the preference "table_session_<table id>" after every
// change, written through at once, so that a running session survives a restart;
// TableSessions keeps them, this object answers for them and notifies.
class GameProvider : public QObject
{
    Q_OBJECT
public:
    // Entries of a framed log block, in the order they are written.
    using LogValues = LogFrameValues;

    explicit GameProvider(QObject *parent = nullptr);
    ~GameProvider() override;

    // ── State ──
    QList<GameModel> games() const { return m_games; } // newest first
    QList<GameModel> tableHistory() const { return m_tableHistory; }
    QList<GameModel> unpaidGames() const { return m_unpaidGames; } // newest first
    bool isLoading() const { return m_isLoading; }
    bool isSyncing() const { return m_isSyncing; }
    std::optional<QString> error() const { return m_error; }
    int pendingSyncCount() const { return m_pendingSyncCount; }
    bool hasPendingSync() const { return m_pendingSyncCount > 0; }
    std::optional<qint64> selectedTableId() const { return m_selectedTableId; }
    std::optional<qint64> startTrigger() const { return m_startTrigger; }
    std::optional<qint64> assignMemberTableId() const { return m_assignMemberTableId; }
    std::optional<qint64> assignMemberId() const { return m_assignMemberId; }

    // ── Table sessions ──
    // A new one-game session, replacing any earlier session of the table.
    void startSession(qint64 tableId, const QString &gameType, double rate,
                      const QString &mode = QStringLiteral("Single"));
    // Closes the game that is still open (the last without an end time) at now and
    // opens the new one; a table without a session gets a one-game session.
    void addGame(qint64 tableId, const QString &gameType, double rate, const QString &mode = QStringLiteral("Single"));
    // Gives every open game of the session the end time now. Does not notify.
    void finalizeSession(qint64 tableId);
    // Forgets the session and its saved copy.
    void clearSession(qint64 tableId);
    // Writes the session's saved form and flushes it to disk.
    void saveSession(qint64 tableId);
    // Brings back the saved session of the table, read leniently, and logs
    // "SESSION RESTORED". A saved session whose table has no running game in the
    // database is left over from a run that ended between the two writes of a start
    // or a stop; it is dropped instead, so both stores tell the same story.
    void loadSession(qint64 tableId);
    std::optional<TableSession> session(qint64 tableId) const;
    double getTotalCost(qint64 tableId) const;
    int getGameCount(qint64 tableId) const;
    QStringList getGameTypes(qint64 tableId) const;
    // One map per game of the session: "type", "mode", "cost", "start", "end".
    QList<QVariantMap> getSessionBreakdown(qint64 tableId) const;

    // "yyyy-MM-dd HH:mm:ss", local.
    static QString formatTime(const QDateTime &dateTime);
    // What a running game has gathered that its record receives only at the stop:
    // the member. Kept with the table's session, in memory and in the preference
    // "table_session_<id>_items", so that a restart still has it. The canteen lines
    // live in the store (canteenLines); canteen items found here were kept by an
    // older version and move to the store once (adoptKeptCanteen).
    using RunningExtras = TableSessions::RunningExtras;
    void keepRunningExtras(qint64 tableId, const RunningExtras &extras);
    // The extras kept for the table, only when they belong to that game.
    std::optional<RunningExtras> runningExtras(qint64 tableId, qint64 gameId) const;
    static QString extrasKey(qint64 tableId);
    // The canteen lines sold into a running game, as the store holds them (they were
    // written with the stock they took out); empty when the store cannot be read.
    QList<GameProduct> canteenLines(qint64 gameId) const;
    // Canteen items an older version kept in the preferences for the table's running
    // game become that game's lines in the store, once, and leave the preferences.
    void adoptKeptCanteen(qint64 tableId, const RunningExtras &kept);

    // A framed block in the debug log: rule, "🔥 " title, "👉 key: value" lines, rule.
    static void log(const QString &title, const LogValues &values);
    // Name of the preference that keeps a table's session.
    static QString sessionKey(qint64 tableId);

    // ── Charging ──
    // A game's rate: the price list's cost, doubled for a Double game.
    static double gameRate(double priceListCost, PlayerMode mode);
    // What a stop charges: the session cost plus unit cost × quantity of each line.
    double chargeAtStop(qint64 tableId, const QList<GameProduct> &canteenLines) const;

    // ── Game records ──
    // Loads the local games, then pulls the service's and loads again.
    QCoro::Task<> loadGames();
    // Loads the local games again, without asking the service.
    void reloadLocalGames();
    // Stores a new game; the stored game (with its id) or none on failure.
    std::optional<GameModel> createGame(const GameModel &game);
    // Ends a running game. False (with the error text, nothing changed) when the
    // store failed or the game has ended already: a stopped game is never ended,
    // and so never billed, a second time. A game started at another counter is
    // stopped there: only that counter holds its added games and canteen lines.
    bool endGame(const QString &endTime, qint64 gameId, const QString &memberIdsJson, const QString &productsJson,
                 double totalPrice);
    void assignMemberToGame(qint64 tableId, qint64 memberId);
    void loadUnpaidGames();
    // Puts the games on one new ticket and answers its id (the time in ms since the
    // Unix epoch); none when the store refused.
    std::optional<qint64> mergeGames(const QList<qint64> &gameIds);
    // Settles a ticket (the one way games become paid). Games not on a ticket yet
    // are put on a new one first. The games are marked paid and, on khata with a
    // member, the amount is added to that member's balance, both in one transaction
    // of the local store before anything waits on the network. Online, the
    // settlement then goes to the service at once; a ticket another counter settled
    // first is taken as the service has it (games and balance), ends as
    // settledElsewhere with settledElsewhere() set and the error "Already settled at
    // another counter". Offline it goes out with the next synchronisation. Then the
    // lists are reloaded (which may pull from the service). Failed, with the error
    // text, when the store refused: then nothing at all was written. The members
    // list, when given, shows the charged member at once.
    QCoro::Task<SettlementResult> settle(SettlementRequest request, MemberProvider *members = nullptr);
    QCoro::Task<> loadTableHistory(qint64 tableId);
    // Deletes the game on the service and here; false (with the error text) when
    // that is not possible.
    QCoro::Task<bool> deleteGame(const GameModel &game);
    void deleteLocalOnly(const GameModel &game);
    // Why a game may not be deleted from the history, none when it may: a game
    // settled on khata holds the member's debit.
    static std::optional<QString> deleteRefusal(const GameModel &game);
    static inline const QString kStartedElsewhere = QStringLiteral(
        "This game was started at another counter; stop it there.");
    // Sends the pending games, then the settlements waiting for them; ignored while
    // a sending runs.
    QCoro::Task<> syncPending();
    // The last settlement lost to another counter's settlement of the same games.
    bool settledElsewhere() const { return m_settledElsewhere; }
    static QString settledElsewhereText(); // "Already settled at another counter"

    // Every record of the club not yet sent to the service (games, members,
    // products, tables, price lists, expenses, deletions included), as last
    // counted; refreshPendingChanges() counts again and notifies on a change.
    int pendingChangeCount() const { return m_pendingChangeCount; }
    // Records the service refused, waiting for an edit (not among the pending ones).
    int refusedChangeCount() const { return m_refusedChangeCount; }
    void refreshPendingChanges();
    // What the synchronisation has to tell the staff (a refusal, a record deleted at
    // another counter) and they have not seen yet, oldest first; and the latest ones,
    // newest first, seen or not.
    QStringList takeSyncNotices();
    QStringList recentSyncNotices() const;
    // What a press on the sync control came to.
    enum class SyncOutcome { Synced, Offline, Busy, Failed };
    // Sends every pending record through the full synchronisation (guarded as it
    // is: a second request while one runs is refused). Offline nothing is tried.
    QCoro::Task<SyncOutcome> syncAllChanges();
    void clearError();

    // ── Live queries (asked by every card once a second; answered from an index) ──
    bool isTableActive(qint64 tableId) const { return m_index.isTableActive(tableId); }
    bool hasActiveGames() const { return m_index.hasActiveGames(); }
    double todaySales() const;
    // Ticket rows, distinct tables and takings per table of the whole list.
    const GameHistoryIndex &history() const { return m_history; }

    // ── Selection and keyboard triggers ──
    void setSelectedTable(qint64 tableId);
    void clearSelectedTable();
    // A trigger is kept (startTrigger() and the others) and told to the live game
    // of that table alone, through its TableTriggers, once.
    TableTriggers *triggersFor(qint64 tableId);
    void triggerStartFromShortcut(qint64 tableId);
    void clearStartTrigger();
    void triggerAssignMember(qint64 tableId, qint64 memberId);
    void clearAssignMemberTrigger(); // does not notify

signals:
    void changed();
    // Settlements sent later (by a synchronisation) that another counter had made
    // first: the tickets' games and the members' balances are now the service's.
    void ticketsSettledElsewhere(const QList<qint64> &ticketIds);

private:
    // The stored half of settle(): marks the ticket paid (with the member's debit)
    // and tells the service; false when nothing was stored or another counter won.
    QCoro::Task<bool> settleTicket(qint64 ticketId, const QString &paymentMode, std::optional<MemberModel> member,
                                   double amount, MemberProvider *members);
    QCoro::Task<> sendSettlements();
    void setGames(const QList<GameModel> &games);
    void removeGameEverywhere(qint64 id);
    void refreshPendingCount();
    void fail(const QString &text);
    QString now() const;

    QList<GameModel> m_games;
    QList<GameModel> m_tableHistory;
    QList<GameModel> m_unpaidGames;
    bool m_settledElsewhere = false;
    GameIndex m_index;
    GameHistoryIndex m_history;
    bool m_isLoading = false;
    // A pull of the games is on its way: a second load (a stop reloads twice) shows the
    // local games at once and leaves the pull to the first, which reloads when it ends.
    bool m_pulling = false;
    bool m_isSyncing = false;
    std::optional<QString> m_error;
    int m_pendingSyncCount = 0;
    std::optional<qint64> m_selectedTableId;
    std::optional<qint64> m_startTrigger;
    std::optional<qint64> m_assignMemberTableId;
    std::optional<qint64> m_assignMemberId;
    TableSessions m_sessions;
    QHash<qint64, TableTriggers *> m_triggers;
    int m_pendingChangeCount = 0;
    int m_refusedChangeCount = 0;
    qint64 m_lastTicketId = 0;
    // Today, as todaySales last worked it out, and its bounds in ms since the epoch.
    mutable QDate m_today;
    mutable qint64 m_todayStartMs = 0;
    mutable qint64 m_todayEndMs = 0;
};
