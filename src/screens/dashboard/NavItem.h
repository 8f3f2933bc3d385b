#pragma once

#include "screens/shell/ShellIcons.h"

#include <QList>
#include <QString>

#include <optional>

// One entry of the dashboard's navigation.
struct NavItem
{
    QString label;
    ShellIcons::Name icon;
    int tabIndex;                   // -1 opens the drawer
    std::optional<QString> section; // heading drawn above the entry, for the first of a group

    bool operator==(const NavItem &) const = default;
};

// The eight dashboard tabs in tab order, for the side bar and the drawer.
QList<NavItem> getNavItems();
// The five entries of the narrow layout's bottom bar ("More" opens the drawer).
QList<NavItem> bottomNavItems();
// The label of tab `index` (0..7); empty for any other index.
QString navTitle(int index);

inline constexpr int kDashboardTabCount = 8;
