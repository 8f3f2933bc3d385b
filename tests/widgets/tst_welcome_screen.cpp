/*
 * Checks the welcome screen as the user meets it: which layout a width gives, which texts it
 * shows, and where its login button leads. Each test gets a new SignInHost, opens the welcome
 * route in it at a chosen width and then reads the screen or the navigator's route stack. The
 * layout changes at a width of 1200, and the rows sit on both sides of that edge. The theme
 * belongs to the whole application, so a test that darkens it has to set it back.
 */
#include "SignInHost.h"

#include "core/Resources.h"
#include "core/theme/AppTheme.h"
#include "widgets/auth/FeaturePill.h"

#include <QAbstractButton>

class TestWelcomeScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<SignInHost> host;

    // Looks the button up on each call and keeps no pointer, because a layout switch can put the
    // button in a different page.
    void clickLogin()
    {
        auto *button = host->find<QAbstractButton>(QStringLiteral("welcomeLoginButton"));
        QVERIFY(button);
        // Asks whether the button would show within the navigator, so one in a hidden layout does
        // not pass.
        QVERIFY(button->isVisibleTo(host->nav.get()));
        QTest::mouseClick(button, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        // Font and theme are set before a screen is built, so texts and pictures start from the
        // same light look.
        resources::installInterFont();
        AppTheme::apply(*qApp, false);
    }
    void init() { host = std::make_unique<SignInHost>(); }
    void cleanup() { host.reset(); }

    void layouts_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("pills");
        // Texts expected in both layouts. The rows add to them where a layout has more to show.
        const QStringList common{QStringLiteral("Tavrel"), QStringLiteral("Management System for Modern Snooker Clubs"),
                                 QStringLiteral("Authorized Personnel Only. © Tavrel club management software.")};
        QTest::newRow("desktop") << 1440 << "desktopLayout"
                                 << common + QStringList{"TAVREL",          "Management System for Modern Clubs",
                                                         "Live Monitoring", "Track all tables in real time",
                                                         "Auto Billing",    "Smart per-minute billing",
                                                         "Member Khata",    "Track credit & history"}
                                 << QStringList();
        // Together with the 1199 row this fixes the edge: 1200 is already desktop, one pixel less
        // is mobile.
        QTest::newRow("just wide enough") << 1200 << "desktopLayout" << common << QStringList();
        QTest::newRow("mobile") << 800 << "mobileLayout" << common
                                << QStringList{QStringLiteral("📊 Live Monitoring"), QStringLiteral("💳 Auto Billing"),
                                               QStringLiteral("👥 Member Khata"), QStringLiteral("📈 Reports")};
        QTest::newRow("one pixel short") << 1199 << "mobileLayout" << common << QStringList();
    }
    void layouts()
    {
        QFETCH(int, width);
        QFETCH(QString, layout);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, pills);
        QVERIFY(host->open({AppRoutes::welcome}, width));
        auto *screen = host->screen<WelcomeScreen>();
        QVERIFY(screen);
        QCOMPARE(screen->page()->objectName(), layout);
        const QStringList shown = host->shownTexts();
        // The expected texts need to be present, but others may be shown as well; QVERIFY2 names
        // the one that is missing.
        for (const QString &text : texts)
            QVERIFY2(shown.contains(text), qPrintable(text));
        // An empty list means the row does not check pills, not that there must be none.
        if (!pills.isEmpty()) {
            QStringList pillTexts;
            // The comparison covers order as well as wording, so moving a pill fails the test.
            for (FeaturePill *pill : screen->findChildren<FeaturePill *>())
                pillTexts << pill->text();
            QCOMPARE(pillTexts, pills);
        }
        QCOMPARE(host->find<QAbstractButton>(QStringLiteral("welcomeLoginButton"))->text(),
                 QStringLiteral("Login to Dashboard"));
    }

    // Desktop gives way to the login; mobile keeps the welcome beneath it.
    void loginButton_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("stack");
        QTest::newRow("desktop replaces") << 1440 << QStringList{AppRoutes::login};
        QTest::newRow("mobile pushes") << 800 << QStringList{AppRoutes::welcome, AppRoutes::login};
    }
    void loginButton()
    {
        QFETCH(int, width);
        QFETCH(QStringList, stack);
        QVERIFY(host->open({AppRoutes::welcome}, width));
        clickLogin();
        // At 1440 the stack is login alone, so there is no welcome to go back to; at 800 the
        // welcome stays beneath it.
        QCOMPARE(host->nav->routeStack(), stack);
        QVERIFY(host->screen<LoginScreen>());
    }

    void switchesLiveAtTheBreakpoint()
    {
        QVERIFY(host->open({AppRoutes::welcome}, 1440));
        auto *screen = host->screen<WelcomeScreen>();
        QCOMPARE(screen->page()->objectName(), QStringLiteral("desktopLayout"));
        // Resizes the open screen from 1440 to 1100, across the edge, without opening the route
        // again. The change is polled for, as it may come after the resize.
        host->nav->resize(1100, 900);
        QTRY_COMPARE(screen->page()->objectName(), QStringLiteral("mobileLayout"));
        QVERIFY(!host->shownTexts().contains(QStringLiteral("TAVREL")));
        // The button follows the layout it now sits in.
        clickLogin();
        QCOMPARE(host->nav->routeStack(), (QStringList{AppRoutes::welcome, AppRoutes::login}));
        // Leaves the login pushed by the click, so the welcome is on top again when the window is
        // widened to 1300.
        host->nav->pop();
        host->nav->resize(1300, 900);
        QTRY_COMPARE(screen->page()->objectName(), QStringLiteral("desktopLayout"));
        QVERIFY(host->shownTexts().contains(QStringLiteral("TAVREL")));
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dark");
        QTest::newRow("1440") << 1440 << false;
        QTest::newRow("800") << 800 << false;
        QTest::newRow("1440-dark") << 1440 << true;
        QTest::newRow("800-dark") << 800 << true;
    }
    void screenshots()
    {
        QFETCH(int, width);
        QFETCH(bool, dark);
        AppTheme::apply(*qApp, dark);
        QVERIFY(host->open({AppRoutes::welcome}, width));
        QVERIFY(host->shoot(QStringLiteral("welcome-%1").arg(QTest::currentDataTag())));
        // Back to light, since the theme would otherwise carry over to the next row or test.
        AppTheme::apply(*qApp, false);
    }
};

QTEST_MAIN(TestWelcomeScreen)
#include "tst_welcome_screen.moc"
