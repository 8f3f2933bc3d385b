/*
 * Holds the table that defines the dashboard's tabs and builds their screens from it.
 * dashboardTabs() creates the table on first use, and the tab count and the navigation entries are
 * derived from it. createDashboardTab() picks a row by index, runs its factory with the state
 * objects, and falls back to a placeholder when the factory yields nothing. Adding a tab therefore
 * means adding a row here at the position its DashboardTab value demands.
 */
#include "screens/dashboard/DashboardTabs.h"

#include "screens/dashboard/tabs/canteen/CanteenInventoryTab.h"
#include "screens/dashboard/tabs/expenses/ExpenseTrackerTab.h"
#include "screens/dashboard/tabs/history/GameHistoryTab.h"
#include "screens/dashboard/tabs/members/MembersTab.h"
#include "screens/dashboard/tabs/overview/OverviewTab.h"
#include "screens/dashboard/tabs/pricing/PricingRulesTab.h"
#include "screens/dashboard/tabs/settings/ClubSettingsTab.h"
#include "screens/dashboard/tabs/table_control/TableControlTab.h"
#include "screens/StateObjects.h"
#include "widgets/PlaceholderScreen.h"

#include <QCoreApplication>
#include <QVBoxLayout>

using AppIcons::Name;

namespace {
// Stands in for a tab whose screen can't be built, so the stack still has a widget at that index
// and the later tabs keep their numbers.
class TabPlaceholder : public PlaceholderScreen
{
public:
    TabPlaceholder(const QString &title, QWidget *parent)
        : PlaceholderScreen(title, QCoreApplication::translate("DashboardTabs", "Coming soon."), parent)
    {
        contentLayout()->addStretch(1);
    }
};

QList<DashboardTabInfo> makeTable()
{
    // Each row gives the tab, its label, icon, group heading, bottom-bar label and factory. A row
    // without a heading falls under the one above it: Table Control (1) belongs to "MAIN
    // MANAGEMENT", and Canteen Inventory (3) and Expense Tracker (4) to "OPERATIONS".
    QList<DashboardTabInfo> tabs = {
        {DashboardTab::Overview, QCoreApplication::translate("DashboardTabs", "Overview"), Name::House,
         QCoreApplication::translate("DashboardTabs", "MAIN MANAGEMENT"),
         QCoreApplication::translate("DashboardTabs", "Overview"),
         [](const StateObjects &s, QWidget *parent) -> QWidget * {
             // Only the dashboard object is required here; the other three are passed on as they
             // are, even when null.
             return s.dashboard ? new OverviewTab(s.dashboard, s.games, s.tables, s.pricelists, parent) : nullptr;
         }},
        {DashboardTab::TableControl, QCoreApplication::translate("DashboardTabs", "Table Control"), Name::Table,
         std::nullopt, QCoreApplication::translate("DashboardTabs", "Tables"),
         [](const StateObjects &s, QWidget *parent) -> QWidget * {
             return s.tables ? new TableControlTab(s.tables, s.games, parent) : nullptr;
         }},
        {DashboardTab::Members, QCoreApplication::translate("DashboardTabs", "Members & Khata"), Name::People,
         QCoreApplication::translate("DashboardTabs", "OPERATIONS"),
         QCoreApplication::translate("DashboardTabs", "Members"),
         [](const StateObjects &s, QWidget *parent) -> QWidget * {
             return s.members ? new MembersTab(s.members, parent) : nullptr;
         }},
        {DashboardTab::CanteenInventory, QCoreApplication::translate("DashboardTabs", "Canteen Inventory"), Name::Box,
         std::nullopt, std::nullopt,
         [](const StateObjects &s, QWidget *parent) -> QWidget * {
             return s.products ? new CanteenInventoryTab(s.products, parent) : nullptr;
         }},
        {DashboardTab::ExpenseTracker, QCoreApplication::translate("DashboardTabs", "Expense Tracker"), Name::Receipt,
         std::nullopt, std::nullopt,
         [](const StateObjects &s, QWidget *parent) -> QWidget * {
             return s.expenses ? new ExpenseTrackerTab(s.expenses, parent) : nullptr;
         }},
        {DashboardTab::GameHistory, QCoreApplication::translate("DashboardTabs", "Game History"), Name::History,
         QCoreApplication::translate("DashboardTabs", "DATA & LOGS"),
         QCoreApplication::translate("DashboardTabs", "History"),
         [](const StateObjects &s, QWidget *parent) -> QWidget * {
             // The tables object is not checked, so GameHistoryTab may be given a null one.
             return s.games ? new GameHistoryTab(s.games, s.tables, parent) : nullptr;
         }},
        {DashboardTab::PricingRules, QCoreApplication::translate("DashboardTabs", "Pricing Rules"), Name::Coin,
         std::nullopt, std::nullopt,
         [](const StateObjects &s, QWidget *parent) -> QWidget * {
             return s.pricelists ? new PricingRulesTab(s.pricelists, parent) : nullptr;
         }},
        {DashboardTab::ClubSettings, QCoreApplication::translate("DashboardTabs", "Club Settings"), Name::Gear,
         QCoreApplication::translate("DashboardTabs", "ACCOUNT"), std::nullopt,
         [](const StateObjects &s, QWidget *parent) -> QWidget * {
             // Likewise the printing object may be null when the settings object is there.
             return s.settings ? new ClubSettingsTab(s.settings, s.printing, parent) : nullptr;
         }},
    };
    // A row's position is used as its tab index throughout, so a row out of place would open the
    // wrong screen. The check runs only where Qt asserts are enabled; a normal release build skips
    // it.
    for (qsizetype i = 0; i < tabs.size(); ++i)
        Q_ASSERT_X(tabs.at(i).tab == DashboardTab(i), "dashboardTabs", "the table must follow the tab order");
    return tabs;
}
} // namespace

const QList<DashboardTabInfo> &dashboardTabs()
{
    // Built once, on the first call, so the labels stay in the language whose translator was
    // installed at that moment. The reference remains valid until the program exits.
    static const QList<DashboardTabInfo> table = makeTable();
    return table;
}

int dashboardTabCount()
{
    return int(dashboardTabs().size());
}

QWidget *createDashboardTab(int index, const StateObjects &state, QWidget *parent)
{
    if (index < 0 || index >= dashboardTabCount())
        return nullptr;
    const DashboardTabInfo &info = dashboardTabs().at(index);
    // A missing factory and a factory that returns nullptr both fall through to the placeholder.
    if (info.factory)
        if (QWidget *tab = info.factory(state, parent))
            return tab;
    auto *tab = new TabPlaceholder(info.label, parent);
    // Only the placeholder is named here, for example "dashboardTab3" for Canteen Inventory.
    tab->setObjectName(QStringLiteral("dashboardTab%1").arg(index));
    return tab;
}
