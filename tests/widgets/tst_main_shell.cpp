/*
 * Drives the signed-in window with simulated clicks and window-state changes, and checks the
 * outcome through the route stack, the visible page, the toast text and the requests that reach a
 * local HTTP server. Each test starts from the state built in init(), with a stored session, and
 * opens the shell through openShell(), which fills window and nav. Games are created through the
 * same provider that the shell was given, before or after it opens, so the guards are checked
 * against live state. cleanup() has to undo the singleton settings, since those objects outlive a
 * single test.
 */
#include "app/AppRouteTable.h"
#include "app/MainWindow.h"
#include "core/Resources.h"
#include "core/network/ConnectivityService.h"
#include "core/routes/AppRoutes.h"
#include "core/routes/Navigator.h"
#include "core/session/SessionManager.h"
#include "core/theme/AppTheme.h"
#include "database/db/DatabaseHelper.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/TestEnv.h"
#include "providers/AuthProvider.h"
#include "providers/GameProvider.h"
#include "screens/dashboard/DashboardDesktopLayout.h"
#include "screens/dashboard/DashboardMobileLayout.h"
#include "screens/dashboard/DashboardScreen.h"
#include "screens/dashboard/NavigationDrawer.h"
#include "screens/onboarding/WelcomeScreen.h"
#include "screens/shell/MainShell.h"
#include "widgets/Toast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QStackedWidget>
#include <QTest>

#include <memory>

namespace {

// Gives a game with a start time and no end; the guard tests rely on a game created from this
// counting as active.
GameModel runningGame(qint64 tableId)
{
    return GameModel({.tableId = tableId,
                      .snookerClubId = 7,
                      .gameType = QStringLiteral("Frame"),
                      .playerMode = QStringLiteral("Single"),
                      .startTime = QStringLiteral("2025-03-07 09:05:00"),
                      .pricePerMinute = 200});
}

} // namespace

// The signed-in shell in the program's window: its two pages, sign-out, the way
// to the monitoring page, and the guards on the window while games run.
class TestMainShell : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // One test destroys this early to leave the service address unanswered, so code after a test
    // cannot assume that it exists.
    std::unique_ptr<FakeHttpServer> fake;
    std::unique_ptr<AuthProvider> auth;
    std::unique_ptr<GameProvider> games;
    std::unique_ptr<MainWindow> window;
    // Not owned: the window takes the navigator over as its central widget, so this pointer
    // dangles once the window is gone.
    Navigator *nav = nullptr;

    // Hands out borrowed pointers. They stay valid only until cleanup() resets the providers, so
    // whatever receives them must be destroyed first.
    StateObjects state() const
    {
        StateObjects s;
        s.auth = auth.get();
        s.games = games.get();
        return s;
    }

    // Returns null when the window is not exposed, which callers check with QVERIFY; that macro
    // cannot be used here because it returns without a value. The default width of 1440 gives the
    // side bar layout, while 800 gives the drawer.
    MainShell *openShell(int index = MainShell::DashboardPage, int width = 1440)
    {
        window = std::make_unique<MainWindow>();
        window->resize(width, 900);
        nav = new Navigator(AppRouteTable(state()).builder());
        window->setCentralWidget(nav);
        auto *shell = new MainShell(index, state());
        // The shell goes in under the dashboard route whichever page it opens on, so route checks
        // expect this one name even while the monitoring page shows.
        nav->push(AppRoutes::dashboard, shell);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return shell;
    }

    // A failed QVERIFY here leaves only this helper: the calling test is marked as failed but runs
    // on.
    void startGame() { QVERIFY(games->createGame(runningGame(3))); }

private slots:
    void initTestCase()
    {
        resources::installInterFont();
        AppTheme::apply(*qApp, false);
    }

    // The session is stored before any shell opens, so sign-out has something to clear. The logout
    // reply is scripted here for every test, and a test that expects no request checks that the
    // list stayed empty.
    void init()
    {
        env = std::make_unique<TestEnv>();
        DatabaseHelper::instance().setDatabasePathForTesting(env->path(QStringLiteral("tavrel.db")));
        // Reports the machine as offline. Sign-out still asks the service in this state, as the
        // request count in its test shows.
        ConnectivityService::instance().setOverrideForTesting(false);
        QCoro::waitFor(SessionManager::instance().init());
        QCoro::waitFor(SessionManager::instance().saveSession(QStringLiteral("owner@club.pk"), QStringLiteral("admin"),
                                                              QStringLiteral("tok"), 9, QStringLiteral("Owner")));
        fake = std::make_unique<FakeHttpServer>();
        fake->useAsService();
        fake->on("POST", "/api/logout", FakeResponse::json(200, {{QStringLiteral("status"), true}}));
        auth = std::make_unique<AuthProvider>();
        games = std::make_unique<GameProvider>();
    }

    // The window goes first because its widgets hold raw pointers to the providers. The database
    // is reset before env, which supplied the path of its file, and the toast is dismissed so that
    // the next test can expect an empty text.
    void cleanup()
    {
        Toast::dismiss();
        window.reset();
        nav = nullptr;
        games.reset();
        auth.reset();
        fake.reset();
        ConnectivityService::instance().setOverrideForTesting(std::nullopt);
        DatabaseHelper::instance().resetForTesting();
        env.reset();
    }

    // ── Pages ──

    void shellShowsThePageOfItsIndexAndKeepsBoth_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("dashboard") << 0;
        QTest::newRow("monitoring") << 1;
    }
    // Both pages must exist from the start, whichever index is given; only their visibility
    // differs.
    void shellShowsThePageOfItsIndexAndKeepsBoth()
    {
        QFETCH(int, index);
        MainShell *shell = openShell(index);
        QVERIFY(shell);
        QVERIFY(shell->dashboard() && shell->monitoringPage());
        QCOMPARE(shell->dashboard()->isVisible(), index == 0);
        QCOMPARE(shell->monitoringPage()->isVisible(), index == 1);
    }

    // "Monitoring Grid" turns the same shell to its live page: a new shell per
    // switch would stack live screens (and table cards) out of sight, each one
    // reacting to the keys meant for the one on show.
    void monitoringGridTurnsTheSameShellToItsLivePage()
    {
        MainShell *first = openShell();
        QVERIFY(first);
        // Kept to prove at the end that three round trips did not rebuild the live page.
        QWidget *live = first->monitoringPage();
        for (int trip = 0; trip < 3; ++trip) {
            // Fetched anew on each trip. The cast gives null for the mobile layout, so the check
            // also proves that the window is wide enough.
            auto *desktop = qobject_cast<DashboardDesktopLayout *>(first->dashboard()->currentLayout());
            QVERIFY(desktop);
            QTest::mouseClick(desktop->monitoringButton(), Qt::LeftButton);
            QCOMPARE(nav->routeStack(), QStringList{AppRoutes::dashboard});
            QCOMPARE(nav->currentScreen(), first);
            QCOMPARE(first->index(), int(MainShell::MonitoringPage));
            QVERIFY(first->monitoringPage()->isVisible());
            first->showPage(MainShell::DashboardPage);
            QVERIFY(first->dashboard()->isVisible());
        }
        QCOMPARE(first->monitoringPage(), live);
        // A shell left behind by a switch would show up here as a second listener.
        QCOMPARE(window->windowListeners().size(), 1);
        // The way to the game history carries its tab.
        first->showPage(MainShell::DashboardPage, {{QStringLiteral("initialTab"), 5}});
        QCOMPARE(first->dashboard()->currentLayout()->selectedIndex(), 5);
    }

    // ── Sign-out ──

    void signOutIsRefusedWhileAGameRuns_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("side bar") << 1440;
        QTest::newRow("drawer") << 800;
    }
    void signOutIsRefusedWhileAGameRuns()
    {
        QFETCH(int, width);
        // The game already runs when the shell is built, so the guard must also see games that
        // were there before it.
        startGame();
        MainShell *shell = openShell(MainShell::DashboardPage, width);
        QVERIFY(shell);
        DashboardLayout *layout = shell->dashboard()->currentLayout();
        // In the narrow layout the button sits in the drawer and must be brought on screen before
        // it can be clicked; the wait below allows for the drawer's opening.
        if (auto *mobile = qobject_cast<DashboardMobileLayout *>(layout))
            mobile->openDrawer();
        auto *signOut = layout->findChild<QAbstractButton *>(QStringLiteral("signOutButton"));
        QVERIFY(signOut);
        QTRY_VERIFY(signOut->isVisible());
        QTest::mouseClick(signOut, Qt::LeftButton);

        QCOMPARE(Toast::currentText(),
                 QStringLiteral("Active game is running. Please end all sessions before logout."));
        // The refusal must come before anything is undone: same route, session still stored, and
        // no logout sent.
        QCOMPARE(nav->routeStack(), QStringList{AppRoutes::dashboard});
        QVERIFY(SessionManager::instance().isLoggedIn());
        QVERIFY(fake->requests().isEmpty());
    }

    void signOutClearsTheSessionAndLeavesOnlyWelcome()
    {
        MainShell *shell = openShell();
        QVERIFY(shell);
        // A second shell is pushed and popped first, so sign-out is tried on a stack through which
        // two shells have passed.
        nav->push(AppRoutes::monitoring, new MainShell(MainShell::MonitoringPage, state()));
        nav->pop();
        auto *signOut = shell->findChild<QAbstractButton *>(QStringLiteral("signOutButton"));
        QVERIFY(signOut);
        QTest::mouseClick(signOut, Qt::LeftButton);
        // A second press while the service is asked changes nothing.
        QTest::mouseClick(signOut, Qt::LeftButton);

        QTRY_COMPARE(nav->routeStack(), QStringList{AppRoutes::welcome});
        QVERIFY(qobject_cast<WelcomeScreen *>(nav->currentScreen()));
        QVERIFY(!SessionManager::instance().isLoggedIn());
        // Two presses, one request: the second was dropped while the first was in progress.
        QCOMPARE(fake->requests().size(), 1);
        QCOMPARE(fake->lastRequest().path, QByteArray("/api/logout"));
    }

    // The wait is 10 seconds instead of the usual five, because the request has to fail before the
    // welcome screen appears.
    void signOutWithTheServiceDownStillSignsOut()
    {
        fake.reset(); // nobody answers at the service address any more
        MainShell *shell = openShell();
        QVERIFY(shell);
        QTest::mouseClick(shell->findChild<QAbstractButton *>(QStringLiteral("signOutButton")), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(nav->routeStack(), QStringList{AppRoutes::welcome}, 10000);
        QVERIFY(!SessionManager::instance().isLoggedIn());
    }

    // ── Window guards ──

    void withoutGamesTheWindowClosesAtOnce()
    {
        QVERIFY(openShell());
        // True even with no game running, so it does not mean that a close will be refused: the
        // one below succeeds.
        QVERIFY(window->preventsClose());
        window->close();
        QTRY_VERIFY(!window->isVisible());
        QVERIFY(Toast::currentText().isEmpty());
    }

    void closeIsRefusedWhileAGameRuns()
    {
        QVERIFY(openShell());
        startGame();
        window->close();
        // Lets a close that was merely postponed take effect, so that the visibility check cannot
        // pass too early.
        QCoreApplication::processEvents();
        QVERIFY(window->isVisible());
        QCOMPARE(Toast::currentText(),
                 QStringLiteral("Active game running.\nPlease end all sessions before closing app."));
    }

    void minimiseIsUndoneWhileAGameRuns()
    {
        QVERIFY(openShell());
        startGame();
        // Adding the flag keeps the other state bits. The guard may undo it later from the event
        // loop, hence the retrying check.
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
        QTRY_VERIFY(!(window->windowState() & Qt::WindowMinimized));
        QCOMPARE(Toast::currentText(), QStringLiteral("Cannot minimize while games are active."));
    }

    void hideIsUndoneWhileAGameRuns()
    {
        QVERIFY(openShell());
        startGame();
        window->hide();
        QTRY_VERIFY(window->isVisible());
    }

    // The window takes the focus back only from other programs: a window of our
    // own (a dialog, a popup) keeps it while games run.
    void ownWindowsKeepTheFocusWhileAGameRuns()
    {
        QVERIFY(openShell());
        startGame();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QWidget other;
        other.resize(300, 200);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // Leaves time for the main window to take the focus back wrongly; checking at once would
        // miss that.
        QTest::qWait(50);
        QVERIFY(other.isActiveWindow());
        QVERIFY(!window->isActiveWindow());
    }

    void withoutGamesMinimiseAndHideAreAllowed()
    {
        QVERIFY(openShell());
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
        // A fixed wait, since a wrongful undo would arrive only after the state had already looked
        // right.
        QTest::qWait(50);
        QVERIFY(window->windowState() & Qt::WindowMinimized);
        window->hide();
        QTest::qWait(50);
        QVERIFY(!window->isVisible());
        QVERIFY(Toast::currentText().isEmpty());
    }

    // Session expiry clears the stack even while games run; the login screen
    // that is left must not hold a window nobody can close.
    void windowWithoutShellClosesEvenWithAGameRunning()
    {
        MainShell *shell = openShell();
        QVERIFY(shell);
        startGame();
        nav->pushNamedAndRemoveAll(AppRoutes::welcome);
        // The listener goes with the shell, possibly a few events later. With the list empty
        // nothing is left to refuse the close, although the game still runs.
        QTRY_VERIFY(window->windowListeners().isEmpty());
        window->close();
        QTRY_VERIFY(!window->isVisible());
    }
};

QTEST_MAIN(TestMainShell)
#include "tst_main_shell.moc"
