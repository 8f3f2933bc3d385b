/*
 * Owns the tab screens and puts them into whichever layout fits the window. The first show event
 * builds the layout, and a change reported by the watcher rebuilds it through buildLayout(), which
 * moves the same tab widgets across. Route arguments are stored so that each build can apply them
 * again. Sign-out is a coroutine that can outlive the screen, so it checks that the screen still
 * exists before it navigates away.
 */
#include "screens/dashboard/DashboardScreen.h"

#include "core/routes/AppRoutes.h"
#include "core/routes/Navigator.h"
#include "core/theme/Responsive.h"
#include "core/theme/ResponsiveWatcher.h"
#include "providers/AuthProvider.h"
#include "providers/GameProvider.h"
#include "screens/dashboard/DashboardDesktopLayout.h"
#include "screens/dashboard/DashboardMobileLayout.h"
#include "screens/dashboard/DashboardTabs.h"
#include "widgets/Toast.h"

#include <QDebug>
#include <QPointer>
#include <QVBoxLayout>

DashboardScreen::DashboardScreen(const StateObjects &state, const QVariantMap &routeArgs, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_routeArgs(routeArgs)
    , m_watcher(new ResponsiveWatcher(this))
{
    setObjectName(QStringLiteral("DashboardScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(m_watcher, &ResponsiveWatcher::layoutModeChanged, this, [this](bool desktop) {
        // Before the first show there is nothing to replace; ensureLayout() asks for the mode
        // itself at that point.
        if (m_layout && desktop != m_layoutDesktop)
            buildLayout(desktop);
    });
}

std::optional<int> DashboardScreen::initialTabFrom(const QVariantMap &routeArgs)
{
    const auto it = routeArgs.constFind(QStringLiteral("initialTab"));
    if (it == routeArgs.constEnd())
        return std::nullopt;
    switch (it->typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        break;
    default:
        return std::nullopt; // a text or a fraction is not a tab index
    }
    // Handled unsigned, because a value above the signed 64-bit range could turn negative in
    // toLongLong() and be clamped to the first tab instead of the last.
    if (it->typeId() == QMetaType::ULongLong)
        return int(std::min<qulonglong>(it->toULongLong(), dashboardTabCount() - 1));
    // With eight tabs, 12 becomes 7 and -3 becomes 0.
    return int(std::clamp<qlonglong>(it->toLongLong(), 0, dashboardTabCount() - 1));
}

void DashboardScreen::applyRouteArgs(const QVariantMap &routeArgs)
{
    m_routeArgs = routeArgs;
    // With no layout yet, storing the arguments is enough: buildLayout() reads them.
    if (m_layout)
        m_layout->applyInitialTab(initialTabFrom(m_routeArgs));
}

void DashboardScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    ensureLayout();
}

void DashboardScreen::ensureLayout()
{
    if (!m_layout)
        buildLayout(Responsive::isDesktop(this));
}

void DashboardScreen::buildLayout(bool desktop)
{
    if (m_tabs.isEmpty()) {
        // Once for the life of the dashboard: the layouts come and go around them.
        for (int i = 0; i < dashboardTabCount(); ++i)
            m_tabs.append(createDashboardTab(i, m_state, this));
        for (QWidget *tab : std::as_const(m_tabs))
            tab->hide();
    }
    if (m_layout) {
        // The tabs move to the new layout; the new layout starts on the route's tab.
        m_layout->releaseTabs(this);
        m_layout->hide();
        m_layout->deleteLater();
        m_layout = nullptr;
    }
    m_layoutDesktop = desktop;
    if (desktop)
        m_layout = new DashboardDesktopLayout(m_state, this);
    else
        m_layout = new DashboardMobileLayout(m_state, this);
    // The tabs go in before applyInitialTab(), as selectTab() ignores every index while the layout
    // has none.
    m_layout->adoptTabs(m_tabs);
    connect(m_layout, &DashboardLayout::monitoringRequested, this, &DashboardScreen::openMonitoring);
    // The lambda drops the returned task. A QCoro task starts at once and runs on without its
    // handle, so nothing has to wait for it here.
    connect(m_layout, &DashboardLayout::signOutRequested, this, [this] { doLogout(); });
    m_layout->applyInitialTab(initialTabFrom(m_routeArgs));
    this->layout()->addWidget(m_layout);
    m_layout->show();
}

void DashboardScreen::openMonitoring()
{
    AppRoutes::openMonitoring(this);
}

QCoro::Task<> DashboardScreen::doLogout()
{
    // A second request while logout() is still pending ends here.
    if (m_signingOut)
        co_return;
    if (m_state.games && m_state.games->hasActiveGames()) {
        Toast::show(this, tr("Active game is running. Please end all sessions before logout."), Toast::Kind::Info,
                    3000);
        co_return;
    }
    // The screen may be destroyed while logout() is awaited; the guarded pointer then turns null.
    QPointer<DashboardScreen> self(this);
    m_signingOut = true;
    try {
        if (m_state.auth)
            co_await m_state.auth->logout();
    } catch (const std::exception &e) {
        // Logout clears the local session whatever the service says; keep going.
        qWarning().noquote() << "[AUTH] Logout:" << e.what();
    }
    // Nothing after the await may touch a member or `this` until this check has passed.
    if (!self)
        co_return;
    m_signingOut = false;
    if (Navigator *nav = Navigator::of(this))
        nav->pushNamedAndRemoveAll(AppRoutes::welcome);
}
