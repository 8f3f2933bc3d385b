#pragma once

#include "core/models/MemberModel.h"
#include "core/models/PlayerMode.h"
#include "core/models/PriceListModel.h"
#include "core/models/TableModel.h"
#include "screens/monitoring/model/MonitoringProviders.h"
#include "screens/monitoring/model/SelectedCanteenItem.h"

#include <QCoroTask>
#include <QDateTime>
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
class TableGame;
class TablePicture;
class TableTimerDisplay;

// One table of the club on the monitoring screen: the view of its TableGame.
// Idle, it offers the pricing rules, the player mode and START; running, it shows
// the clock, the session's cost and the attached member and canteen items, and
// STOP; under both, the painted table picture with its border.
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
    TableModel table() const;
    qint64 tableId() const;
    TableGame *game() const { return m_game; }

    // ── State (the game's) ──
    bool isRunning() const;
    std::optional<QDateTime> startedAt() const;
    std::optional<PriceListModel> selectedPricelist() const;
    PlayerMode selectedMode() const;
    QString gameType() const;
    QString modeLabel() const;
    double rate() const;
    std::optional<MemberModel> selectedMember() const;
    QList<SelectedCanteenItem> canteenItems() const;
    std::optional<qint64> currentGameId() const;
    bool timeLimitReached() const;
    bool blinkOn() const;
    bool isSelected() const;

    // ── Actions (the buttons call these; so does the monitoring screen) ──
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
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void buildIdle(QWidget *page);
    void buildRunning(QWidget *page);
    void onGamesChanged();
    void onPricelistsChanged();
    void refreshIdle();
    void refreshRunning();
    void refreshFrame();
    void showState();
    void setTicking(bool ticking);
    void playAlert();

    MonitoringProviders m_providers;
    TableGame *m_game = nullptr;

    bool m_restoreScheduled = false;
    bool m_ticking = false;

    AlertSound *m_sound = nullptr;

    // Controls.
    TablePicture *m_picture = nullptr;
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
