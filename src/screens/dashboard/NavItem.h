#pragma once

#include "widgets/AppIcons.h"

#include <QList>
#include <QString>

#include <optional>

// One entry of the dashboard's navigation.
struct NavItem
{
    QString label;
    AppIcons::Name icon;
    int tabIndex; // a DashboardTab; -1 opens the drawer
    std::optional<QString> section; // heading drawn above the entry, for the first of a group

    bool operator==(const NavItem &) const = default;
};

// The dashboard tabs in tab order, for the side bar and the drawer.
QList<NavItem> getNavItems();
// The entries of the narrow layout's bottom bar, then "More" (opens the drawer).
QList<NavItem> bottomNavItems();
// The label of tab `index`; empty for an index that is no tab.
QString navTitle(int index);
