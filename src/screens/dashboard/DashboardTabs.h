#pragma once

#include "core/routes/DashboardTab.h"
#include "widgets/AppIcons.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

struct StateObjects;
class QWidget;

// Everything the dashboard knows about one of its tabs. The navigation lists, the
// number of tabs and the tab screens all come from the one table of these.
struct DashboardTabInfo
{
    // Builds the tab's screen; nullptr when a state object it needs is missing
    // (a test's partial set), and the tab then shows a placeholder.
    using Factory = std::function<QWidget *(const StateObjects &state, QWidget *parent)>;

    DashboardTab tab;
    QString label; // in the side bar, the drawer and the title bar
    AppIcons::Name icon;
    std::optional<QString> section; // heading drawn above the first tab of a group
    std::optional<QString> bottomLabel; // on the narrow layout's bottom bar, under this name
    Factory factory; // none yet: a "Coming soon." placeholder
};

// The tabs in tab order: entry i describes DashboardTab(i).
const QList<DashboardTabInfo> &dashboardTabs();
int dashboardTabCount();

// Builds tab `index` for a dashboard. The dashboard calls it once per tab and
// keeps the tabs alive while they are hidden and across layout changes.
QWidget *createDashboardTab(int index, const StateObjects &state, QWidget *parent);
