/*
 * Drives the shell in-process against a live club service, from the welcome route to the signed-in
 * dashboard and back. Each test gets a freshly started service and an opened device, and both are
 * torn down afterwards in reverse order. Login goes straight through the auth provider, while
 * signing out clicks the real button. The route stack, the session and the window's listeners then
 * show whether the shell was left completely.
 */
#include "app/MainWindow.h"
#include "app/MyApp.h"
#include "core/Resources.h"
#include "core/routes/AppRoutes.h"
#include "core/routes/Navigator.h"
#include "core/session/SessionManager.h"
#include "core/theme/AppTheme.h"
#include "database/db/DatabaseHelper.h"
#include "fixtures/LiveClub.h"
#include "fixtures/Screenshot.h"
#include "providers/AuthProvider.h"
#include "screens/shell/MainShell.h"
#include "widgets/update/AppUpdateDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <memory>

// Against the real club service: the demo club signs in, the signed-in shell
// opens (asking the service once about updates), and signs out again.
class TestShellE2e : public QObject
{
    Q_OBJECT
    LiveClub club;

private slots:
    void initTestCase()
    {
        resources::installInterFont();
        AppTheme::apply(*qApp, false);
    }

    void init()
    {
        QVERIFY2(club.startService(), qPrintable(club.error()));
        QVERIFY(club.openDevice());
    }

    void cleanup()
    {
        club.closeDevice();
        club.stopService();
    }

    void demoClubSignsInToTheShellAndOut()
    {
        // The window is declared before the root that receives its pointer, so on every exit,
        // including a failed check, the root is destroyed first.
        MainWindow window;
        window.resize(1440, 900);
        MyApp root(&window);
        root.build();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(root.rootNavigator()->currentRoute(), AppRoutes::welcome);

        // waitFor runs the event loop until the login task ends. Calling the provider directly
        // bypasses the login screen, so the test opens the dashboard itself.
        QVERIFY(QCoro::waitFor(root.authProvider()->login(club.service().demoEmail(), club.service().demoPassword())));
        root.rootNavigator()->pushNamedAndRemoveAll(AppRoutes::dashboard);
        auto *shell = qobject_cast<MainShell *>(root.rootNavigator()->currentScreen());
        QVERIFY(shell);
        // One listener while the shell is open is the baseline for the empty list expected after
        // signing out.
        QCOMPARE(window.windowListeners().size(), 1);
        // The reference service publishes nothing newer than this build.
        QTest::qWait(1500);
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!(qobject_cast<AppUpdateDialog *>(w) && w->isVisible()));
        QVERIFY(saveShot(&window, QStringLiteral("shell/e2e_signed_in_1440.png")));

        auto *signOut = shell->findChild<QAbstractButton *>(QStringLiteral("signOutButton"));
        QVERIFY(signOut);
        QTest::mouseClick(signOut, Qt::LeftButton);
        // Signing out finishes after the click returns, so the stack is polled until welcome is
        // its only route.
        QTRY_COMPARE(root.rootNavigator()->routeStack(), QStringList{AppRoutes::welcome});
        QVERIFY(!SessionManager::instance().isLoggedIn());
        QTRY_VERIFY(window.windowListeners().isEmpty());
    }
};

QTEST_MAIN(TestShellE2e)
#include "tst_shell_e2e.moc"
