#pragma once

#include "core/models/MemberModel.h"
#include "core/models/PlayerMode.h"
#include "core/models/PriceListModel.h"
#include "core/models/SelectedCanteenItem.h"
#include "core/models/TableModel.h"
#include "screens/monitoring/model/MonitoringProviders.h"

#include <QDateTime>
#include <QList>
#include <QObject>

#include <optional>

class TableCardMemory;

// The live game of one table: the pricing rule and mode chosen for the next
// start, the running game (its record, start, type, mode and rate), the member
// and canteen items attached to it, the time-limit rule, and the keyboard's
// requests for the table. Every lasting change goes to GameProvider (the game
// record and the table's session); this object keeps only what a running game
// has not yet written. No widget here: TableCard shows it, and a test can drive
// it alone.
class TableGame : public QObject
{
    Q_OBJECT
public:
    TableGame(const TableModel &table, const MonitoringProviders &providers, TableCardMemory *memory = nullptr,
              QObject *parent = nullptr);

    void setTable(const TableModel &table) { m_table = table; }
    TableModel table() const { return m_table; }
    qint64 tableId() const { return m_table.id().value_or(0); }

    // ── State ──
    bool isRunning() const { return m_running; }
    std::optional<QDateTime> startedAt() const { return m_startedAt; }
    qint64 startedAtMs() const { return m_startedAtMs; }
    std::optional<PriceListModel> selectedPricelist() const { return m_selectedPricelist; }
    PlayerMode selectedMode() const { return m_selectedMode; }
    QString gameType() const { return m_gameType; }
    QString modeLabel() const { return m_modeLabel; }
    double rate() const { return m_rate; }
    std::optional<MemberModel> selectedMember() const { return m_member; }
    QList<SelectedCanteenItem> canteenItems() const { return m_canteen; }
    std::optional<qint64> currentGameId() const { return m_currentGameId; }
    bool timeLimitReached() const { return m_timeLimitReached; }
    bool blinkOn() const { return m_blinkOn; }

    // ── Actions ──
    void selectPricelist(const PriceListModel &rule);
    void selectMode(PlayerMode mode);
    // The game record first, then the session; false (and failed()) when the
    // store refused, and then no clock runs.
    bool start();
    // Bills the session and the canteen items into the record and clears the
    // session; false when nothing was stopped (idle, busy, or the store refused
    // and the game runs on).
    bool stop();
    // A further game in the running session; the record keeps the first game's
    // type, mode and rate.
    void addGame(const PriceListModel &rule, PlayerMode mode);
    // Sells the items into the running game: their stock goes out and they join its
    // bill in one write of the store. False (nothing sold, failed() says why) when no
    // game runs here or the store refused.
    bool attachCanteenItems(const QList<SelectedCanteenItem> &items);
    bool attachMember(const MemberModel &member);
    // Once, when the table is first shown: its saved session comes back, and the
    // table's oldest unfinished game runs on (now, or when the games have loaded).
    void restoreOnCreation();

    // The one-second work at nowMs (ms since the epoch): the time limit, its
    // alert, the blink.
    void tick(qint64 nowMs);

signals:
    // Started, stopped, restored or gone idle: the card changes its page.
    void runningChanged();
    // A member or canteen items attached to the running game.
    void billChanged();
    // The rule or mode for the next start.
    void selectionChanged();
    // A start or stop the store refused, as the staff are told.
    void failed(const QString &message);
    // The time-limit beep is due.
    void alert();

private:
    void onGamesChanged();
    void onPricelistsChanged();
    void onStartRequested();
    void onAssignMemberRequested();
    void restore();
    void remember();
    // The running game's canteen lines, as the store holds them.
    void reloadCanteen();
    // Back to idle, nothing written: what was held of the game is dropped.
    void resetToIdle();
    void beginRunning(const QDateTime &startedAt, const QString &gameType, const QString &modeLabel, double rate,
                      std::optional<qint64> gameId);

    TableModel m_table;
    MonitoringProviders m_providers;
    TableCardMemory *m_memory;

    bool m_running = false;
    std::optional<QDateTime> m_startedAt;
    qint64 m_startedAtMs = 0;
    std::optional<PriceListModel> m_selectedPricelist;
    PlayerMode m_selectedMode = PlayerMode::single;
    QString m_gameType;
    QString m_modeLabel = QStringLiteral("Single");
    double m_rate = 0;
    std::optional<MemberModel> m_member;
    QList<SelectedCanteenItem> m_canteen;
    std::optional<qint64> m_currentGameId;
    bool m_timeLimitReached = false;
    bool m_blinkOn = false;
    qint64 m_lastBeepSlot = -1;

    bool m_restoreDone = false;
    bool m_waitingForGames = false;
    std::optional<qint64> m_stoppedGameId;
    // A start or stop is writing: the store's notices meanwhile describe a game
    // half-way through, not one that ended elsewhere.
    bool m_busy = false;
};
