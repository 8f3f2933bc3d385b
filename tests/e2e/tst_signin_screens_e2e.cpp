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
#include "fixtures/LiveService.h"
#include "fixtures/TestEnv.h"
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

    std::unique_ptr<LiveService> service;
    std::unique_ptr<TestEnv> env;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MyApp> root;

    Navigator *nav() const { return root->rootNavigator(); }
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

    void signInThroughTheScreens(const QString &password)
    {
        QCOMPARE(nav()->routeStack(), QStringList{AppRoutes::welcome});
        QTest::mouseClick(find<QAbstractButton>("welcomeLoginButton"), Qt::LeftButton);
        QVERIFY(qobject_cast<LoginScreen *>(nav()->currentScreen()));
        QTest::keyClicks(find<AppTextField>("emailField")->lineEdit(), service->demoEmail());
        QTest::keyClicks(find<AppTextField>("passwordField")->lineEdit(), password);
        QTest::mouseClick(find<PrimaryButton>("loginButton"), Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        resources::installInterFont();
        AppTheme::apply(*qApp, false);
        service = std::make_unique<LiveService>();
        QVERIFY2(service->start(), qPrintable(service->error()));
    }
    void cleanupTestCase() { service.reset(); }

    void init()
    {
        env = std::make_unique<TestEnv>();
        service->useAsService();
        DatabaseHelper::instance().resetForTesting();
        DatabaseHelper::instance().setDatabasePathForTesting(env->path(QStringLiteral("tavrel.db")));
        QCoro::waitFor(SessionManager::instance().init());
        AuthService::instance().setFullSync([]() -> QCoro::Task<> { co_await SyncService::instance().syncAll(); });
        ConnectivityService::instance().setOverrideForTesting(true);
    }
    void cleanup()
    {
        root.reset();
        window.reset();
        ConnectivityService::instance().setOverrideForTesting(std::nullopt);
        AuthService::instance().setFullSync({});
        DatabaseHelper::instance().resetForTesting();
        env.reset();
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
        signInThroughTheScreens(service->demoPassword());
        QTRY_COMPARE_WITH_TIMEOUT(nav()->routeStack(), QStringList{AppRoutes::dashboard}, 15000);
        QVERIFY(SessionManager::instance().isLoggedIn());
        QCOMPARE(LockedAccountDao::instance().getLockedAccount()->value(QStringLiteral("email")).toString(),
                 service->demoEmail());
        // The club's tables came down with the synchronisation that follows a login.
        QVERIFY(!TableDao::instance().getAll().isEmpty());
    }

    void wrongPasswordStaysWithTheServiceMessage()
    {
        startAt(1440);
        signInThroughTheScreens(QStringLiteral("not-the-password"));
        auto *banner = find<AuthBanner>("errorBanner");
        QTRY_VERIFY_WITH_TIMEOUT(banner->isVisible(), 15000);
        QVERIFY(!banner->text().isEmpty());
        QTRY_VERIFY(!find<PrimaryButton>("loginButton")->isBusy());
        QCOMPARE(nav()->routeStack(), QStringList{AppRoutes::login});
        QVERIFY(!SessionManager::instance().isLoggedIn());
    }
};

QTEST_MAIN(TestSignInScreensE2E)
#include "tst_signin_screens_e2e.moc"
