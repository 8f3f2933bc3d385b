#include "screens/dashboard/DashboardTabs.h"

#include "screens/dashboard/NavItem.h"
#include "screens/dashboard/tabs/canteen/CanteenInventoryTab.h"
#include "screens/dashboard/tabs/expenses/ExpenseTrackerTab.h"
#include "screens/dashboard/tabs/history/GameHistoryTab.h"
#include "screens/dashboard/tabs/members/MembersTab.h"
#include "screens/dashboard/tabs/overview/OverviewTab.h"
#include "screens/dashboard/tabs/pricing/PricingRulesTab.h"
#include "screens/dashboard/tabs/settings/ClubSettingsTab.h"
#include "screens/dashboard/tabs/table_control/TableControlTab.h"
#include "screens/shell/StateObjects.h"
#include "widgets/PlaceholderScreen.h"

#include <QVBoxLayout>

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
} // namespace

QWidget *createDashboardTab(int index, const StateObjects &state, QWidget *parent)
{
    if (index == 1 && state.tables)
        return new TableControlTab(state.tables, state.games, parent);
    if (index == 6 && state.pricelists)
        return new PricingRulesTab(state.pricelists, parent);
    if (index == 7 && state.settings)
        return new ClubSettingsTab(state.settings, parent);
    if (index == 2 && state.members)
        return new MembersTab(state.members, parent);
    if (index == 3 && state.products)
        return new CanteenInventoryTab(state.products, parent);
    if (index == 0 && state.dashboard)
        return new OverviewTab(state.dashboard, state.games, state.tables, state.pricelists, parent);
    if (index == 5 && state.games)
        return new GameHistoryTab(state.games, state.tables, parent);
    if (index == 4 && state.expenses)
        return new ExpenseTrackerTab(state.expenses, parent);
    auto *tab = new TabPlaceholder(navTitle(index), parent);
    tab->setObjectName(QStringLiteral("dashboardTab%1").arg(index));
    return tab;
}
