/*
 * Derives the navigation entries and titles from the dashboardTabs() table, so a change to a row
 * there reaches all of them.
 */
#include "screens/dashboard/NavItem.h"

#include "screens/dashboard/DashboardTabs.h"

#include <QCoreApplication>

QList<NavItem> getNavItems()
{
    QList<NavItem> items;
    for (const DashboardTabInfo &info : dashboardTabs())
        items.append({info.label, info.icon, int(info.tab), info.section});
    return items;
}

QList<NavItem> bottomNavItems()
{
    QList<NavItem> items;
    for (const DashboardTabInfo &info : dashboardTabs())
        if (info.bottomLabel)
            items.append({*info.bottomLabel, info.icon, int(info.tab), std::nullopt});
    items.append({QCoreApplication::translate("NavItem", "More"), AppIcons::Name::Menu, -1, std::nullopt});
    return items;
}

QString navTitle(int index)
{
    return index >= 0 && index < dashboardTabCount() ? dashboardTabs().at(index).label : QString();
}
