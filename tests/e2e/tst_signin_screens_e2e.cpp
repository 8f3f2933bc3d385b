/*
 * Walks the sign-in path by mouse and keyboard, with a correct password at two window widths and
 * with a wrong one. The service is started once for the whole class, while the device, window and
 * root are new for each test. Shared helpers build the root and fill in the login screen, and the
 * tests then poll for the outcome because login runs asynchronously. Success is judged by the
 * route stack, the session, the locked account and the synchronised tables.
 */
#include "app/MainWindow.h"
#include "app/MyApp.h"
#include "core/Resources.h"
#include "core/network/ConnectivityService.h"
#include "core/routes/AppRoutes.h"
#include "core/routes/Navigator.h"
#include "core/session/SessionManager.h"
#include "database/sync/SyncService.h"
#include "core/theme/AppTheme.h"
#include "database/dao/LockedAccountDao.h"
#include "database/dao/TableDao.h"
#include "database/db/DatabaseHelper.h"
#include "fixtures/LiveClub.h"
#include "screens/auth/LoginScreen.h"
#include "services/AuthService.h"
#include "widgets/AppTextField.h"
#include "widgets/PrimaryButton.h"
#include "widgets/auth/AuthBanner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <memory>

// The program's own root, from the welcome screen through the login screen to the
// dashboard, against a running club service.
class TestSignInScreensE2E : public QObject
{
    Q_OBJECT

    LiveClub club;
    // The root holds a pointer to the window, so it must go first. Members are destroyed in
    // reverse order of declaration, which gives the same order as cleanup.
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MyApp> root;

    Navigator *nav() const { return root->rootNavigator(); }
    // Searches only the screen that is current at the time of the call, so look a widget up again
    // after navigating. The result is null when no child has that name and type.
    template <typename T>
    T *find(const char *name) const
    {
        return nav()->currentScreen()->findChild<T *>(QLatin1String(name));
    }

    void startAt(int width)
    {
        window = std::make_unique<MainWindow>();
        root = std::make_unique<MyApp>(window.get());
        root->build();
        window->resize(width, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Expects a root fresh from startAt, with welcome as the only route. It returns right after
    // the login click, so callers must wait for the result themselves.
    void signInThroughTheScreens(const QString &password)
    {
        QCOMPARE(nav()->routeStack(), QStringList{AppRoutes::welcome});
        QTest::mouseClick(find<QAbstractButton>("welcomeLoginButton"), Qt::LeftButton);
        QVERIFY(qobject_cast<LoginScreen *>(nav()->currentScreen()));
        // The keys go to the inner line edit, the widget that takes the typing, so the text
        // arrives as key events rather than through a setter.
        QTest::keyClicks(find<AppTextField>("emailField")->lineEdit(), club.service().demoEmail());
        QTest::keyClicks(find<AppTextField>("passwordField")->lineEdit(), password);
        QTest::mouseClick(find<PrimaryButton>("loginButton"), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        resources::installInterFont();
        AppTheme::apply(*qApp, false);
        QVERIFY2(club.startService(), qPrintable(club.error()));
    }
    void cleanupTestCase() { club.stopService(); }

    void init()
    {
        QVERIFY(club.openDevice());
        // Gives the login its full synchronisation step, which the table check in
        // welcomeToDashboard relies on. The setting lives in a singleton, so cleanup clears it
        // again.
        AuthService::instance().setFullSync([]() -> QCoro::Task<> { co_await SyncService::instance().syncAll(); });
    }
    void cleanup()
    {
        // Root before window, and both before the device closes, so no screen outlives what it
        // works on.
        root.reset();
        window.reset();
        AuthService::instance().setFullSync({});
        club.closeDevice();
    }

    void welcomeToDashboard_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("desktop") << 1440;
        QTest::newRow("mobile") << 800;
    }
    void welcomeToDashboard()
    {
        QFETCH(int, width);
        startAt(width);
        signInThroughTheScreens(club.service().demoPassword());
        // Comparing the whole stack also proves that welcome and login were removed, not just
        // covered by the dashboard.
        QTRY_COMPARE_WITH_TIMEOUT(nav()->routeStack(), QStringList{AppRoutes::dashboard}, 15000);
        QVERIFY(SessionManager::instance().isLoggedIn());
        QCOMPARE(LockedAccountDao::instance().getLockedAccount()->value(QStringLiteral("email")).toString(),
                 club.service().demoEmail());
        // The club's tables came down with the synchronisation that follows a login.
        QVERIFY(!TableDao::instance().getAll().isEmpty());
    }

    void wrongPasswordStaysWithTheServiceMessage()
    {
        startAt(1440);
        signInThroughTheScreens(QStringLiteral("not-the-password"));
        // The banner already exists on the login screen before the service answers, so the pointer
        // can be taken now and its visibility polled.
        auto *banner = find<AuthBanner>("errorBanner");
        QTRY_VERIFY_WITH_TIMEOUT(banner->isVisible(), 15000);
        QVERIFY(!banner->text().isEmpty());
        // The button may still be busy when the banner appears, so this is polled as well.
        QTRY_VERIFY(!find<PrimaryButton>("loginButton")->isBusy());
        QCOMPARE(nav()->routeStack(), QStringList{AppRoutes::login});
        QVERIFY(!SessionManager::instance().isLoggedIn());
    }
};

QTEST_MAIN(TestSignInScreensE2E)
#include "tst_signin_screens_e2e.moc"
