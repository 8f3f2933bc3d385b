#pragma once

#include "core/routes/ShellPages.h"
#include "widgets/WindowListener.h"
#include "screens/StateObjects.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

class DashboardScreen;
class WindowGuard;
class QStackedWidget;

// The signed-in shell. It keeps the management dashboard and the live monitoring
// page alive side by side and shows one of them: the one chosen at creation, then
// whichever the staff switch to. Switching never builds a second shell, so there
// is exactly one live monitoring screen (one card per table) in a run. While it exists
// it guards the program's window: with a game running, the window can be neither
// closed nor minimised nor hidden. The first shell of a run also asks the club
// service once whether a newer version is published.
class MainShell
    : public QWidget
    , public ShellPages
    , public WindowListener
{
    Q_OBJECT
public:
    // `routeArgs` go to the dashboard (its "initialTab").
    MainShell(int index, const StateObjects &state, const QVariantMap &routeArgs = {}, QWidget *parent = nullptr);
    ~MainShell() override;

    // The page on show.
    int index() const { return m_index; }
    // Shows the dashboard (on the tab an integer "initialTab" in `args` names) or
    // the monitoring page.
    void showPage(int index, const QVariantMap &args = {}) override;
    // The shell that holds `widget`, or nullptr.
    static MainShell *of(const QWidget *widget);
    // The dashboard tab the route asked for (0 when it asked for none).
    int initialTab() const;
    DashboardScreen *dashboard() const { return m_dashboard; }
    QWidget *monitoringPage() const { return m_monitoring; }

    // WindowListener
    void onWindowClose() override;
    void onWindowMinimize() override;
    void onWindowBlur() override;
    void onWindowEvent(const QString &name) override;

protected:
    bool event(QEvent *event) override;

private:
    void attachToWindow();
    bool gamesRunning() const;
    WindowGuard *windowGuard() const;
    QCoro::Task<> maybeCheckForUpdate();

    int m_index;
    StateObjects m_state;
    QVariantMap m_routeArgs;
    QStackedWidget *m_pages;
    DashboardScreen *m_dashboard;
    QWidget *m_monitoring;
    QPointer<QWidget> m_window;
};
