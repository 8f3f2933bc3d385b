#pragma once

#include "screens/StateObjects.h"

#include <QCoroTask>
#include <QList>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class DashboardLayout;
class ResponsiveWatcher;

// The management area: the eight tabs behind a side bar on wide windows, or a
// drawer and a bottom bar on narrow ones, and sign-out. The layout is built when
// the screen is first shown and replaced when the window crosses the desktop
// breakpoint; the tabs are created once and move from one layout to the next.
class DashboardScreen : public QWidget
{
    Q_OBJECT
public:
    // `routeArgs` are the arguments of the route that opened the shell; an integer
    // "initialTab" in them chooses the first tab.
    DashboardScreen(const StateObjects &state, const QVariantMap &routeArgs = {}, QWidget *parent = nullptr);

    // The tab a route's arguments ask for, clamped to the tabs there are; none when there is no
    // "initialTab" or it is not an integer.
    static std::optional<int> initialTabFrom(const QVariantMap &routeArgs);

    // New route arguments for a dashboard already built: their "initialTab" is
    // selected now and kept for a layout built later.
    void applyRouteArgs(const QVariantMap &routeArgs);

    // The layout on screen (nullptr before the first show).
    DashboardLayout *currentLayout() const { return m_layout; }
    bool isSigningOut() const { return m_signingOut; }

private:
    void ensureLayout();
    void buildLayout(bool desktop);
    void openMonitoring();
    QCoro::Task<> doLogout();

protected:
    void showEvent(QShowEvent *event) override;

private:
    StateObjects m_state;
    QVariantMap m_routeArgs;
    ResponsiveWatcher *m_watcher;
    DashboardLayout *m_layout = nullptr;
    QList<QWidget *> m_tabs;
    bool m_layoutDesktop = false;
    bool m_signingOut = false;
};
