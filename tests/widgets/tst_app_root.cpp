/*
 * Builds the application root over a real main window and checks which screen it starts on, what
 * the routes open and which objects survive a rebuild. A case that needs a session or a preference
 * stores it first and then calls startRoot(), because the first screen is settled while the root
 * is built. The assertions mostly read the root navigator: its route stack, current route and
 * current screen. Every case gets its own TestEnv, and the root and window are taken down before
 * it.
 */
#include "app/MainWindow.h"
#include "app/MyApp.h"
#include "core/AppHooks.h"
#include "core/routes/AppRoutes.h"
#include "core/routes/Navigator.h"
#include "core/session/Preferences.h"
#include "core/session/SessionManager.h"
#include "fixtures/TestEnv.h"
#include "providers/DashboardProvider.h"
#include "providers/TableProvider.h"
#include "screens/onboarding/WelcomeScreen.h"
#include "screens/shell/MainShell.h"

#include <QCoroTask>
#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestAppRoot : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Declared before the root, which is given a raw pointer to it. Members are destroyed in
    // reverse order, so the root goes first here as well as in cleanup().
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MyApp> root;

    void startRoot()
    {
        // Waits until the session has loaded. build() comes after it, so that the choice between
        // welcome and dashboard is made from the stored session.
        QCoro::waitFor(SessionManager::instance().init());
        window = std::make_unique<MainWindow>();
        root = std::make_unique<MyApp>(window.get());
        root->build();
        window->show();
    }

    void signIn()
    {
        // startRoot() calls init() a second time, so the signed-in cases also require that the
        // saved session stays in effect through another load.
        QCoro::waitFor(SessionManager::instance().init());
        QCoro::waitFor(SessionManager::instance().saveSession(QStringLiteral("owner@club.pk"), QStringLiteral("admin"),
                                                              QStringLiteral("tok"), 9, QStringLiteral("Owner")));
    }

    // Usable only after startRoot(); until then root is null.
    Navigator *nav() { return root->rootNavigator(); }

private slots:
    void init() { env = std::make_unique<TestEnv>(); }
    void cleanup()
    {
        // The reverse of the order of creation: the root uses the window, and both were built on
        // the environment. Resetting a pointer that a case never filled does nothing.
        root.reset();
        window.reset();
        env.reset();
    }

    void signedOutStartsOnWelcome()
    {
        startRoot();
        QCOMPARE(nav()->routeStack(), QStringList{AppRoutes::welcome});
        QVERIFY(qobject_cast<WelcomeScreen *>(nav()->currentScreen()));
    }

    void signedInStartsOnDashboardFirstTab()
    {
        signIn();
        startRoot();
        QCOMPARE(nav()->routeStack(), QStringList{AppRoutes::dashboard});
        auto *shell = qobject_cast<MainShell *>(nav()->currentScreen());
        QVERIFY(shell);
        QCOMPARE(shell->initialTab(), 0);
    }

    // The PIN lock cannot be passed by closing the program and starting it again.
    void aLockedClubStartsOnTheLiveScreen()
    {
        signIn();
        // Has to be set before startRoot(). The session is signed in as in the dashboard case, so
        // this preference alone moves the start to the live screen.
        Preferences::instance().setBool(QStringLiteral("pin_lock_enabled"), true);
        startRoot();
        QCOMPARE(nav()->routeStack(), QStringList{AppRoutes::monitoring});
        auto *shell = qobject_cast<MainShell *>(nav()->currentScreen());
        QVERIFY(shell);
        QCOMPARE(shell->index(), int(MainShell::MonitoringPage));
    }

    void sessionExpiryLeavesOnlyLogin()
    {
        signIn();
        startRoot();
        // Puts a second screen above the dashboard, so the hook must empty the whole stack and not
        // just replace the top.
        nav()->pushNamed(AppRoutes::pinVerification);
        QVERIFY(AppHooks::onSessionExpired());
        // The first parentheses fetch the handler and the second call it, which is why the line
        // above checks that one is set.
        AppHooks::onSessionExpired()();
        QCOMPARE(nav()->routeStack(), QStringList{AppRoutes::login});
        QVERIFY(!nav()->canPop());
    }

    void routes_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("args");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<int>("shellTab"); // -1: not the shell
        QTest::addColumn<int>("shellPage");
        QTest::newRow("welcome") << AppRoutes::welcome << QVariantMap() << true << -1 << -1;
        QTest::newRow("login") << AppRoutes::login << QVariantMap() << true << -1 << -1;
        QTest::newRow("signup") << AppRoutes::signup << QVariantMap() << true << -1 << -1;
        QTest::newRow("forgot password") << AppRoutes::forgotPassword << QVariantMap() << true << -1 << -1;
        QTest::newRow("pin") << AppRoutes::pinVerification << QVariantMap() << true << -1 << -1;
        QTest::newRow("dashboard") << AppRoutes::dashboard << QVariantMap() << true << 0
                                   << int(MainShell::DashboardPage);
        QTest::newRow("dashboard on a tab") << AppRoutes::dashboard << QVariantMap{{QStringLiteral("initialTab"), 5}}
                                            << true << 5 << int(MainShell::DashboardPage);
        // The argument is the text "5" and not a number. It is not converted; the shell falls back
        // to tab 0.
        QTest::newRow("dashboard, tab of wrong type")
            << AppRoutes::dashboard << QVariantMap{{QStringLiteral("initialTab"), QStringLiteral("5")}} << true << 0
            << int(MainShell::DashboardPage);
        // The route itself selects the page here, while the initial tab keeps its default of 0.
        QTest::newRow("monitoring opens the shell on its monitoring page")
            << AppRoutes::monitoring << QVariantMap() << true << 0 << int(MainShell::MonitoringPage);
        QTest::newRow("unknown name") << QStringLiteral("/nowhere") << QVariantMap() << false << -1 << -1;
    }
    void routes()
    {
        QFETCH(QString, route);
        QFETCH(QVariantMap, args);
        QFETCH(bool, opens);
        QFETCH(int, shellTab);
        QFETCH(int, shellPage);
        startRoot();
        // Must be registered before the push that logs the warning. Qt Test also fails the case if
        // the announced message never comes.
        if (!opens)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[NAV\\] No screen")));
        QCOMPARE(nav()->pushNamed(route, args), opens);
        if (!opens) {
            // A refused push leaves the stack as it was: the signed-out start, with welcome alone.
            QCOMPARE(nav()->routeStack(), QStringList{AppRoutes::welcome});
            return;
        }
        QCOMPARE(nav()->currentRoute(), route);
        auto *shell = qobject_cast<MainShell *>(nav()->currentScreen());
        // Checks both directions: a row with -1 must not open a shell, and the other rows must.
        QCOMPARE(shell != nullptr, shellTab >= 0);
        if (shell) {
            QCOMPARE(shell->initialTab(), shellTab);
            QCOMPARE(shell->index(), shellPage);
        }
    }

    void welcomeLoginButtonOpensLogin()
    {
        startRoot();
        auto *button = nav()->currentScreen()->findChild<QAbstractButton *>(QStringLiteral("welcomeLoginButton"));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        // Login is placed on top of welcome and does not replace it, so pop() can lead back. The
        // extra parentheses keep the macro from splitting the list at its comma.
        QCOMPARE(nav()->routeStack(), (QStringList{AppRoutes::welcome, AppRoutes::login}));
        nav()->pop();
        QCOMPARE(nav()->currentRoute(), AppRoutes::welcome);
    }

    void windowIsTavrelAndNoSmallerThan800x600()
    {
        startRoot();
        QCOMPARE(window->windowTitle(), QStringLiteral("Tavrel"));
        // Asks for less than the minimum; Qt then holds the window at its minimum size.
        window->resize(300, 200);
        QVERIFY(window->width() >= 800);
        QVERIFY(window->height() >= 600);
    }

    void stateObjectsLiveForTheRunAndDashboardFollowsTables()
    {
        startRoot();
        QVERIFY(root->authProvider() && root->gameProvider() && root->settingsProvider());
        // Created after the start, so changes during the build are not counted. Exactly one signal
        // is expected: a second connection between the two providers would give two.
        QSignalSpy spy(root->dashboardProvider(), &DashboardProvider::changed);
        emit root->tableProvider()->changed();
        QCOMPARE(spy.count(), 1);
        // A rebuild keeps the same state objects.
        TableProvider *tables = root->tableProvider();
        root->build();
        QCOMPARE(root->tableProvider(), tables);
    }
};

QTEST_MAIN(TestAppRoot)
#include "tst_app_root.moc"
