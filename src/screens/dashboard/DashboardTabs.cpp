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

#include <QVBoxLayout>

using AppIcons::Name;

namespace {
class TabPlaceholder : public PlaceholderScreen
{
public:
    TabPlaceholder(const QString &title, QWidget *parent)
        : PlaceholderScreen(title, QStringLiteral("Coming soon."), parent)
    {
        contentLayout()->addStretch(1);
    }
};

QList<DashboardTabInfo> makeTable()
{
    QList<DashboardTabInfo> tabs = {
        {DashboardTab::Overview, QStringLiteral("Overview"), Name::House, QStringLiteral("MAIN MANAGEMENT"),
         QStringLiteral("Overview"),
         [](const StateObjects &s, QWidget *parent) -> QWidget * {
             return s.dashboard ? new OverviewTab(s.dashboard, s.games, s.tables, s.pricelists, parent) : nullptr;
         }},
        {DashboardTab::TableControl, QStringLiteral("Table Control"), Name::Table, std::nullopt,
         QStringLiteral("Tables"),
         [](const StateObjects &s, QWidget *parent) -> QWidget * {
             return s.tables ? new TableControlTab(s.tables, s.games, parent) : nullptr;
         }},
        {DashboardTab::Members, QStringLiteral("Members & Khata"), Name::People, QStringLiteral("OPERATIONS"),
         QStringLiteral("Members"),
         [](const StateObjects &s, QWidget *parent) -> QWidget * {
             return s.members ? new MembersTab(s.members, parent) : nullptr;
         }},
        {DashboardTab::CanteenInventory, QStringLiteral("Canteen Inventory"), Name::Box, std::nullopt, std::nullopt,
         [](const StateObjects &s, QWidget *parent) -> QWidget * {
             return s.products ? new CanteenInventoryTab(s.products, parent) : nullptr;
         }},
        {DashboardTab::ExpenseTracker, QStringLiteral("Expense Tracker"), Name::Receipt, std::nullopt, std::nullopt,
         [](const StateObjects &s, QWidget *parent) -> QWidget * {
             return s.expenses ? new ExpenseTrackerTab(s.expenses, parent) : nullptr;
         }},
        {DashboardTab::GameHistory, QStringLiteral("Game History"), Name::History, QStringLiteral("DATA & LOGS"),
         QStringLiteral("History"),
         [](const StateObjects &s, QWidget *parent) -> QWidget * {
             return s.games ? new GameHistoryTab(s.games, s.tables, parent) : nullptr;
         }},
        {DashboardTab::PricingRules, QStringLiteral("Pricing Rules"), Name::Coin, std::nullopt, std::nullopt,
         [](const StateObjects &s, QWidget *parent) -> QWidget * {
             return s.pricelists ? new PricingRulesTab(s.pricelists, parent) : nullptr;
         }},
        {DashboardTab::ClubSettings, QStringLiteral("Club Settings"), Name::Gear, QStringLiteral("ACCOUNT"),
         std::nullopt,
         [](const StateObjects &s, QWidget *parent) -> QWidget * {
             return s.settings ? new ClubSettingsTab(s.settings, s.printing, parent) : nullptr;
         }},
    };
    for (qsizetype i = 0; i < tabs.size(); ++i)
        Q_ASSERT_X(tabs.at(i).tab == DashboardTab(i), "dashboardTabs", "the table must follow the tab order");
    return tabs;
}
} // namespace

const QList<DashboardTabInfo> &dashboardTabs()
{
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
    if (info.factory)
        if (QWidget *tab = info.factory(state, parent))
            return tab;
    auto *tab = new TabPlaceholder(info.label, parent);
    tab->setObjectName(QStringLiteral("dashboardTab%1").arg(index));
    return tab;
}
