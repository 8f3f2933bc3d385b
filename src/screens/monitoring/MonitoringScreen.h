#pragma once

#include "screens/monitoring/model/MonitoringProviders.h"
#include "screens/monitoring/model/SelectedCanteenItem.h"
#include "screens/monitoring/model/TableCardMemory.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class ResponsiveWatcher;
class TableCard;
class TableGrid;
class QStackedLayout;

// The live screen of the club: every table as a card with its clock. A window at
// least 1200 px wide gets the desktop layout (top bar with four chips, the grid,
// the unpaid games column); a narrower one the mobile layout (three chips and a
// list of cards). The screen holds no data of its own beyond what running cards
// have not yet written (kept across the layout swap).
class MonitoringScreen : public QWidget
{
    Q_OBJECT
public:
    explicit MonitoringScreen(const MonitoringProviders &providers, QWidget *parent = nullptr);
    ~MonitoringScreen() override;

    // The right-hand column of the desktop layout (the unpaid games panel). The
    // settlement code installs its panel here; without one the column stays empty.
    using PanelFactory = std::function<QWidget *(const MonitoringProviders &providers, QWidget *parent)>;
    static void setUnpaidPanelFactory(PanelFactory factory);

    bool isDesktopLayout() const { return m_desktop; }
    QWidget *currentLayout() const { return m_current; }
    TableGrid *grid() const;
    TableCard *cardFor(qint64 tableId) const;
    const MonitoringProviders &providers() const { return m_providers; }

    // The chips' actions, also run by the keyboard shortcuts.
    QCoro::Task<> openDashboard();
    QCoro::Task<> openCreateTable();
    QCoro::Task<> openShortcutHelp();
    void syncGames();

    // The keyboard's actions (desktop layout only).
    QCoro::Task<> startGameByKey();
    QCoro::Task<> endGameByKey();
    QCoro::Task<> addProductByKey();
    QCoro::Task<> addMemberByKey();
    QCoro::Task<> openHistoryByKey();
    void selectPriceByKey(int priceIndex);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build(bool desktop);
    QWidget *buildDesktop();
    QWidget *buildMobile();
    QWidget *buildTopBar(bool desktop);
    void loadOnEntry();
    void installShortcuts(QWidget *page);
    QList<qint64> tableIds(bool running) const;
    QList<qint64> allTableIds() const;

    MonitoringProviders m_providers;
    TableCardMemory m_memory;
    ResponsiveWatcher *m_watcher;
    QStackedLayout *m_stack;
    QPointer<QWidget> m_current;
    QPointer<TableGrid> m_grid;
    bool m_desktop = false;
    bool m_builtOnce = false;
    bool m_loadedDesktop = false;
    bool m_loadedMobile = false;
};
