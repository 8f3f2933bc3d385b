/*
 * Keeps the dashboard and the monitoring page in one stack and ties the shell to the WindowGuard
 * of the window it sits in. The constructor builds both pages and tries to attach; event() tries
 * again when the shell gets a parent or is shown, and m_window remembers where it is registered.
 * The window callbacks do nothing without m_window, and gamesRunning() decides whether they hold
 * the window back. Separately, the constructor starts a coroutine that may offer an update later,
 * when the shell may already be gone.
 */
#include "screens/shell/MainShell.h"

#include "providers/GameProvider.h"
#include "screens/dashboard/DashboardScreen.h"
#include "screens/shell/MonitoringPage.h"
#include "providers/UpdateProvider.h"
#include "widgets/Toast.h"
#include "widgets/WindowGuard.h"
#include "widgets/update/AppUpdateDialog.h"

#include <QApplication>
#include <QCoroTimer>
#include <QDebug>
#include <QEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace std::chrono_literals;

MainShell::MainShell(int index, const StateObjects &state, const QVariantMap &routeArgs, QWidget *parent)
    : QWidget(parent)
    , m_index(index == MonitoringPage ? MonitoringPage : DashboardPage)
    , m_state(state)
    , m_routeArgs(routeArgs)
    , m_pages(new QStackedWidget(this))
    , m_dashboard(new DashboardScreen(state, routeArgs, m_pages))
    , m_monitoring(createMonitoringPage(state, m_pages))
{
    setObjectName(QStringLiteral("MainShell"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    // m_index serves directly as the stack position, so the order of these two calls must agree
    // with the values of DashboardPage and MonitoringPage.
    m_pages->addWidget(m_dashboard);
    m_pages->addWidget(m_monitoring);
    m_pages->setCurrentIndex(m_index);

    attachToWindow();
    maybeCheckForUpdate();
}

MainShell::~MainShell()
{
    if (auto *guard = windowGuard())
        guard->removeWindowListener(this);
}

WindowGuard *MainShell::windowGuard() const
{
    return m_window ? WindowGuard::of(m_window) : nullptr;
}

void MainShell::showPage(int index, const QVariantMap &args)
{
    m_index = index == MonitoringPage ? MonitoringPage : DashboardPage;
    // Empty arguments leave m_routeArgs as it was, so initialTab() keeps answering from the last
    // route that carried some.
    if (m_index == DashboardPage && !args.isEmpty()) {
        m_routeArgs = args;
        m_dashboard->applyRouteArgs(args);
    }
    m_pages->setCurrentIndex(m_index);
    if (m_index == MonitoringPage)
        m_monitoring->setFocus(Qt::OtherFocusReason);
}

MainShell *MainShell::of(const QWidget *widget)
{
    // The walk starts at the parent, so a shell passed in as `widget` is not its own answer.
    for (QObject *p = widget ? widget->parent() : nullptr; p; p = p->parent())
        if (auto *shell = qobject_cast<MainShell *>(p))
            return shell;
    return nullptr;
}

int MainShell::initialTab() const
{
    return DashboardScreen::initialTabFrom(m_routeArgs).value_or(0);
}

bool MainShell::event(QEvent *event)
{
    // The shell is usually built before it is placed in the window.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        attachToWindow();
    return QWidget::event(event);
}

void MainShell::attachToWindow()
{
    WindowGuard *guard = WindowGuard::of(this);
    QWidget *window = guard ? this->window() : nullptr;
    // Makes repeated calls harmless: ParentChange and Show can both arrive for the same window,
    // and the listener is added once.
    if (window == m_window)
        return;
    // Must run before m_window changes, because windowGuard() looks up the guard through the old
    // window.
    if (auto *old = windowGuard())
        old->removeWindowListener(this);
    m_window = window;
    if (guard) {
        guard->addWindowListener(this);
        guard->setPreventClose(true);
    }
}

bool MainShell::gamesRunning() const
{
    // Without a games provider no game counts as running, so the window is free to close.
    return m_state.games && m_state.games->hasActiveGames();
}

void MainShell::onWindowClose()
{
    if (!m_window)
        return;
    if (gamesRunning()) {
        Toast::show(m_window, tr("Active game running.\nPlease end all sessions before closing app."),
                    Toast::Kind::Info, 3000);
        return;
    }
    windowGuard()->destroyWindow();
}

void MainShell::onWindowMinimize()
{
    if (!m_window || !gamesRunning())
        return;
    windowGuard()->restoreAndFocus();
    Toast::show(m_window, tr("Cannot minimize while games are active."), Toast::Kind::Info, 3000);
}

void MainShell::onWindowBlur()
{
    if (!m_window || !gamesRunning())
        return;
    // Only when the focus went to another program: our own dialogs and popups
    // take it while they are open and must keep it.
    if (QApplication::activeWindow() == nullptr)
        windowGuard()->restoreAndFocus();
}

void MainShell::onWindowEvent(const QString &name)
{
    if (!m_window || !gamesRunning())
        return;
    // Matches any event name that contains one of these words, in lower case only.
    if (name.contains(QLatin1String("hide")) || name.contains(QLatin1String("minimize")))
        windowGuard()->restoreAndFocus();
}

QCoro::Task<> MainShell::maybeCheckForUpdate()
{
    // Started without waiting: its failures end here.
    try {
        // The shell can be destroyed while the coroutine is suspended, so `self` is tested after
        // each wait before anything more is done with the shell.
        QPointer<MainShell> self(this);
        if (!m_state.updates)
            co_return;
        const AppUpdateInfo info = co_await m_state.updates->checkOncePerRun();
        if (!self || !info.available)
            co_return;
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(800ms);
        co_await pause;
        if (!self)
            co_return;
        co_await AppUpdateDialog::present(self, info);
    } catch (const std::exception &e) {
        qWarning().noquote() << "[UPDATE] Could not offer the update:" << e.what();
    }
}
