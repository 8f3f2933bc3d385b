#include "screens/dashboard/DashboardTabs.h"

#include "screens/dashboard/NavItem.h"
#include "widgets/PlaceholderScreen.h"

QWidget *createDashboardTab(int index, const StateObjects &, QWidget *parent)
{
    auto *tab = new PlaceholderScreen(navTitle(index), QStringLiteral("Coming soon."), parent);
    tab->setObjectName(QStringLiteral("dashboardTab%1").arg(index));
    return tab;
}
