#include "app/MyApp.h"

#include "app/AppRouteTable.h"
#include "app/MainWindow.h"
#include "core/AppHooks.h"
#include "core/routes/AppRoutes.h"
#include "core/routes/Navigator.h"
#include "core/session/SessionManager.h"
#include "providers/AuthProvider.h"
#include "providers/DashboardProvider.h"
#include "providers/ExpenseProvider.h"
#include "providers/GameProvider.h"
#include "providers/MemberProvider.h"
#include "providers/PricelistProvider.h"
#include "providers/ProductProvider.h"
#include "providers/ReceiptPrinterProvider.h"
#include "providers/SettingsProvider.h"
#include "providers/TableProvider.h"
#include "providers/UpdateProvider.h"
#include "services/AppUpdateService.h"

#include <QDebug>
#include <QTimer>

MyApp::MyApp(MainWindow *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
{
    createStateObjects();
}

MyApp::~MyApp()
{
    AppHooks::onSessionExpired() = nullptr;
}

MainWindow *MyApp::window() const
{
    return m_window;
}

Navigator *MyApp::rootNavigator() const
{
    return m_navigator;
}

void MyApp::createStateObjects()
{
    // In this order: the dashboard figures follow three of the others.
    m_auth = new AuthProvider(this);
    m_tables = new TableProvider(this);
    m_pricelists = new PricelistProvider(this);
    m_expenses = new ExpenseProvider(this);
    m_members = new MemberProvider(this);
    m_products = new ProductProvider(this);
    m_games = new GameProvider(this);
    m_settings = new SettingsProvider(this);
    m_dashboard = new DashboardProvider(m_pricelists, m_settings, m_tables, this);
    m_printing = new ReceiptPrinterProvider(this);
    m_updateService = std::make_unique<AppUpdateService>();
    m_updates = new UpdateProvider(*m_updateService, this);
}

void MyApp::build()
{
    const bool loggedIn = SessionManager::instance().isLoggedIn();

    if (loggedIn && !m_settings->isClubLoaded()) {
        // Right after this build; the fetch keeps its own failures and never
        // holds up the first screen.
        QTimer::singleShot(0, m_settings, [settings = QPointer<SettingsProvider>(m_settings)] {
            if (settings)
                settings->fetchUserData();
        });
    }

    AppHooks::onSessionExpired() = [this] {
        // Said on the login screen: a screen that simply turned into the login
        // leaves the staff guessing. Running games carry on: they live in the
        // database and the saved sessions, and come back with the next shell.
        if (m_auth)
            m_auth->sessionExpired();
        if (m_navigator)
            m_navigator->pushNamedAndRemoveAll(AppRoutes::login);
    };

    if (!m_navigator) {
        m_navigator = new Navigator(AppRouteTable({m_auth, m_tables, m_pricelists, m_expenses, m_members, m_products,
                                                   m_games, m_settings, m_dashboard, m_printing, m_updates})
                                        .builder());
        if (m_window)
            m_window->setCentralWidget(m_navigator);
    }
    // With the PIN lock on, a start opens the counter's live screen: the dashboard
    // is then reached only through the PIN, as from the grid, and closing the
    // window is no way round it.
    const bool locked = loggedIn && m_settings->pinLockEnabled();
    m_navigator->pushNamedAndRemoveAll(!loggedIn ? AppRoutes::welcome
                                       : locked  ? AppRoutes::monitoring
                                                 : AppRoutes::dashboard);
}
