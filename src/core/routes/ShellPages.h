#pragma once

#include <QVariantMap>

class QWidget;

// A screen that holds both signed-in pages (the dashboard and the live monitoring
// page) and turns between them. Screens inside it reach it through their parents,
// so that they need not know the screen that holds them.
class ShellPages
{
public:
    enum Page { DashboardPage = 0, MonitoringPage = 1 };

    virtual ~ShellPages() = default;
    // Shows the dashboard (on the tab an integer "initialTab" in `args` names) or
    // the monitoring page.
    virtual void showPage(int index, const QVariantMap &args = {}) = 0;

    // The holder of `widget`, found through its parents, or nullptr.
    static ShellPages *of(const QWidget *widget);
};
