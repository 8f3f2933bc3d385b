#pragma once

#include "core/models/MemberModel.h"
#include "core/models/PlayerMode.h"
#include "core/models/PriceListModel.h"
#include "core/models/TableModel.h"
#include "widgets/monitoring/MonitoringProviders.h"
#include "widgets/monitoring/SelectedCanteenItem.h"

#include <QCoroTask>
#include <QDateTime>
#include <QPixmap>
#include <QWidget>

#include <optional>

class AlertSound;
class LiveSessionBadge;
class PricingRuleSelector;
class QLabel;
class QPushButton;
class QStackedLayout;
class SegmentStrip;
class TableCardMemory;
class TableTimerDisplay;

// One table of the club on the monitoring screen. Idle, it offers the pricing
// rules, the player mode and START; running, it shows the clock, the session's
// cost and the attached member and canteen items, and STOP. Every lasting change
// goes to GameProvider (the game record and the table's session); the card keeps
// only what a running game has not yet written: member and canteen items.
//
// The clock is worked out from Clock at every tick of the shared SecondTicker,
// never counted; a card ticks only while its game runs.
class TableCard : public QWidget
{
    Q_OBJECT
public:
    TableCard(const TableModel &table, const MonitoringProviders &providers, TableCardMemory *memory = nullptr,
              QWidget *parent = nullptr);
    ~TableCard() override;

    void setTable(const TableModel &table);
    TableModel table() const { return m_table; }
    qint64 tableId() const { return m_table.id().value_or(0); }

    // ── State ──
    bool isRunning() const { return m_running; }
    std::optional<QDateTime> startedAt() const { return m_startedAt; }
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
    bool isSelected() const;

    // ── Actions (the buttons call these; so do the keyboard triggers) ──
    void selectPricelist(const PriceListModel &rule);
    void selectMode(PlayerMode mode);
    void startGame();
    void stopGame();
    // Items already taken out of stock join the running game's bill; false (and
    // nothing changes) when no game runs here.
    bool attachCanteenItems(const QList<SelectedCanteenItem> &items);
    bool attachMember(const MemberModel &member);
    QCoro::Task<> addGameFromDialog();
    QCoro::Task<> openInventory();
    QCoro::Task<> openMembers();
    void openTableHistory();
    QCoro::Task<> openSessionGames();

    // The one-second work: clock, time limit, alert, blink.
    void tick();

signals:
    // After a start, a stop or anything attached; the screen need not listen.
    void stateChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildIdle(QWidget *page);
    void buildRunning(QWidget *page);
    void onGamesChanged();
    void onPricelistsChanged();
    void takeTriggers();
    void restore();
    void refreshIdle();
    void refreshRunning();
    void refreshFrame();
    void showState();
    void setTicking(bool ticking);
    void remember();
    // Back to idle, nothing written: what the card held of the game is dropped.
    void resetToIdle();
    void playAlert();
    void updateBorder();
    void rebuildBackground();
    QRegion borderRegion() const;

    TableModel m_table;
    MonitoringProviders m_providers;
    TableCardMemory *m_memory;

    // Live state of the table's game.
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

    bool m_restoreScheduled = false;
    bool m_restoreDone = false;
    bool m_waitingForGames = false;
    std::optional<qint64> m_stoppedGameId;
    bool m_ticking = false;
    bool m_selected = false;
    bool m_triggerQueued = false;
    // A start or stop is writing: the store's notices meanwhile describe a game
    // half-way through, not one that ended elsewhere.
    bool m_busy = false;

    AlertSound *m_sound = nullptr;
    QPixmap m_background;

    // Controls.
    QStackedLayout *m_pages = nullptr;
    LiveSessionBadge *m_badge = nullptr;
    QLabel *m_idleName = nullptr;
    PricingRuleSelector *m_rules = nullptr;
    SegmentStrip *m_modes = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_history = nullptr;
    QLabel *m_runningName = nullptr;
    QPushButton *m_addGame = nullptr;
    QPushButton *m_sessionGames = nullptr;
    QLabel *m_memberChip = nullptr;
    TableTimerDisplay *m_clock = nullptr;
    QLabel *m_typePill = nullptr;
    QLabel *m_costChip = nullptr;
    QLabel *m_modeChip = nullptr;
    QLabel *m_startChip = nullptr;
    QLabel *m_rateChip = nullptr;
    QLabel *m_canteenChip = nullptr;
    QPushButton *m_stop = nullptr;
    QPushButton *m_inventory = nullptr;
    QPushButton *m_members = nullptr;
};
