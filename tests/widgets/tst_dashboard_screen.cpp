/*
 * Shows the dashboard screen in a real main window at chosen widths and checks layout choice, tab
 * selection, the mobile drawer and the survival of tab widgets. Nearly every test goes through one
 * helper that builds the window and screen, then reaches the active layout through currentLayout()
 * and clicks its navigation. The layout object is replaced when the width crosses 1200, whereas
 * the tab widgets move on to the new layout, so tests guard those pointers with QPointer. The last
 * test saves pictures of typical states. The window has to be destroyed before the environment and
 * state objects it was built with.
 */
#include "app/MainWindow.h"
#include "core/Resources.h"
#include "core/routes/DashboardTab.h"
#include "core/theme/AppTheme.h"
#include "fixtures/Screenshot.h"
#include "fixtures/TestEnv.h"
#include "widgets/MonitoringTestBed.h"
#include "screens/dashboard/BottomNavBar.h"
#include "screens/dashboard/DashboardDesktopLayout.h"
#include "screens/dashboard/DashboardMobileLayout.h"
#include "screens/dashboard/DashboardScreen.h"
#include "screens/dashboard/NavEntry.h"
#include "screens/dashboard/NavItem.h"
#include "screens/dashboard/NavigationDrawer.h"
#include "screens/dashboard/NavigationList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <memory>

// The management dashboard on its own: which layout a width gets, switching
// tabs in each, the route's "initialTab", and what it looks like.
class TestDashboardScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Declared after env, so it is destroyed first even without the explicit resets in cleanup().
    std::unique_ptr<MainWindow> window;

    // Builds a new window and screen and returns the screen, or null if the window is not exposed
    // in time. The window owns the screen as its central widget, so the pointer is valid only
    // until the next open() or a reset of window.
    DashboardScreen *open(int width, const QVariantMap &args = {}, const StateObjects &state = {})
    {
        window = std::make_unique<MainWindow>();
        window->setMinimumSize(0, 0); // the edge cases below sit under the real minimum
        window->resize(width, 900);
        auto *screen = new DashboardScreen(state, args);
        window->setCentralWidget(screen);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return screen;
    }

    // Gives the relative picture path, for example "shell/dashboard_mobile_800.png".
    static QString shot(const QString &name) { return QStringLiteral("shell/") + name + ".png"; }

private slots:
    // Runs once, before any window exists, so every layout is measured and drawn with the same
    // font and theme.
    void initTestCase()
    {
        resources::installInterFont();
        AppTheme::apply(*qApp, false);
    }
    void init() { env = std::make_unique<TestEnv>(); }
    // Runs after each data row, including a failed one, and takes the window down while its
    // environment still exists.
    void cleanup()
    {
        window.reset();
        env.reset();
    }

    // Pins the order and wording of the navigation entries. The other tests address tabs by
    // number, so moving an entry here changes what those numbers mean.
    void navigationLists()
    {
        const QList<NavItem> items = getNavItems();
        QCOMPARE(items.size(), 8);
        QStringList labels, sections;
        for (int i = 0; i < items.size(); ++i) {
            // An entry's position must equal its tab index, because the list position and the tab
            // number are used interchangeably.
            QCOMPARE(items[i].tabIndex, i);
            labels << items[i].label;
            // Only the first entry of a group carries a heading. Joining it with the index, as in
            // "2:OPERATIONS", checks the place of the heading along with its text.
            if (items[i].section)
                sections << QStringLiteral("%1:%2").arg(i).arg(*items[i].section);
        }
        QCOMPARE(labels, (QStringList{"Overview", "Table Control", "Members & Khata", "Canteen Inventory",
                                      "Expense Tracker", "Game History", "Pricing Rules", "Club Settings"}));
        QCOMPARE(sections, (QStringList{"0:MAIN MANAGEMENT", "2:OPERATIONS", "5:DATA & LOGS", "7:ACCOUNT"}));
        QStringList bottom;
        for (const NavItem &item : bottomNavItems())
            bottom << QStringLiteral("%1:%2").arg(item.label).arg(item.tabIndex);
        // The bottom bar skips some tabs, so its positions are not tab indexes: History is fourth
        // in the bar but selects tab 5. More has -1 because it stands for no tab.
        QCOMPARE(bottom, (QStringList{"Overview:0", "Tables:1", "Members:2", "History:5", "More:-1"}));
    }

    // The breakpoint is inclusive: 1200 is already desktop, and 1199 is the widest mobile width.
    void breakpointChoosesTheLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("desktop");
        QTest::newRow("1200") << 1200 << true;
        QTest::newRow("1199") << 1199 << false;
    }
    void breakpointChoosesTheLayout()
    {
        QFETCH(int, width);
        QFETCH(bool, desktop);
        DashboardScreen *screen = open(width);
        QVERIFY(screen);
        // Both casts are checked, so a null layout or one of some third type fails as well.
        QCOMPARE(qobject_cast<DashboardDesktopLayout *>(screen->currentLayout()) != nullptr, desktop);
        QCOMPARE(qobject_cast<DashboardMobileLayout *>(screen->currentLayout()) != nullptr, !desktop);
    }

    // Whole numbers outside the range are clamped to the eight tabs, so 12 becomes 7 and -3
    // becomes 0. Values that are not integers are not converted: the text "5" and the fraction 2.5
    // both fall back to tab 0.
    void initialTabFromTheRoute_data()
    {
        QTest::addColumn<QVariantMap>("args");
        QTest::addColumn<int>("tab");
        const QString key = QStringLiteral("initialTab");
        QTest::newRow("5: game history") << QVariantMap{{key, 5}} << 5;
        QTest::newRow("12: club settings") << QVariantMap{{key, 12}} << 7;
        QTest::newRow("-3: overview") << QVariantMap{{key, -3}} << 0;
        QTest::newRow("64-bit") << QVariantMap{{key, qint64(3)}} << 3;
        QTest::newRow("text is ignored") << QVariantMap{{key, QStringLiteral("5")}} << 0;
        QTest::newRow("fraction is ignored") << QVariantMap{{key, 2.5}} << 0;
        QTest::newRow("no arguments") << QVariantMap() << 0;
    }
    void initialTabFromTheRoute()
    {
        QFETCH(QVariantMap, args);
        QFETCH(int, tab);
        // Runs the same arguments through the desktop and the mobile layout. Each pass replaces
        // the window, so the screen from the previous pass must not be used again.
        for (const int width : {1440, 800}) {
            DashboardScreen *screen = open(width, args);
            QVERIFY(screen);
            QCOMPARE(screen->currentLayout()->selectedIndex(), tab);
            QVERIFY(screen->currentLayout()->tab(tab)->isVisible());
        }
    }

    void desktopEntrySelectsItsTabAndTheTitleFollows()
    {
        DashboardScreen *screen = open(1440);
        QVERIFY(screen);
        auto *layout = qobject_cast<DashboardDesktopLayout *>(screen->currentLayout());
        QVERIFY(layout);
        QCOMPARE(layout->title()->text(), QStringLiteral("Overview"));
        QVERIFY(layout->navigation()->entry(0)->isSelected());

        // A QPointer turns null when its widget is deleted. A rebuilt tab therefore cannot pass
        // the later comparison, not even if it landed at the old address.
        QList<QPointer<QWidget>> tabs;
        for (int i = 0; i < 8; ++i)
            tabs << layout->tab(i);
        QTest::mouseClick(layout->navigation()->entry(4), Qt::LeftButton);
        QCOMPARE(layout->selectedIndex(), 4);
        QCOMPARE(layout->title()->text(), QStringLiteral("Expense Tracker"));
        QVERIFY(layout->navigation()->entry(4)->isSelected());
        QVERIFY(!layout->navigation()->entry(0)->isSelected());
        QVERIFY(layout->tab(4)->isVisible());
        QVERIFY(!layout->tab(0)->isVisible());
        // Going back to the first tab hides tab 4 again, so the comparison below covers a tab that
        // has been both shown and hidden.
        QTest::mouseClick(layout->navigation()->entry(0), Qt::LeftButton);

        // The eight tabs are made once and kept while hidden.
        for (int i = 0; i < 8; ++i)
            QCOMPARE(layout->tab(i), tabs[i].data());
        QCOMPARE(layout->tabCount(), 8);
    }

    // Walks one layout through a chain of steps that depend on each other: the selection left by
    // one step (5, then 6) is what the next step expects to find.
    void mobileBottomBarAndDrawer()
    {
        DashboardScreen *screen = open(800);
        QVERIFY(screen);
        auto *layout = qobject_cast<DashboardMobileLayout *>(screen->currentLayout());
        QVERIFY(layout);

        QTest::mouseClick(layout->bottomBar()->entry(QStringLiteral("History")), Qt::LeftButton);
        QCOMPARE(layout->selectedIndex(), 5);
        QVERIFY(layout->tab(5)->isVisible());

        // "More" opens the drawer and leaves the selection alone.
        QTest::mouseClick(layout->bottomBar()->entry(QStringLiteral("More")), Qt::LeftButton);
        QVERIFY(layout->isDrawerOpen());
        QCOMPARE(layout->selectedIndex(), 5);
        // The drawer's list must mirror a selection made through the bottom bar.
        QVERIFY(layout->drawer()->navigation()->entry(5)->isSelected());

        // A drawer entry closes the drawer, then selects its tab.
        NavEntry *pricing = layout->drawer()->navigation()->entry(6);
        // The drawer slides in, so the entry is polled for before it is clicked.
        QTRY_VERIFY(pricing->isVisible());
        QTest::mouseClick(pricing, Qt::LeftButton);
        // The open flag drops at once, while the widget stays visible until it has finished
        // closing. That is why the flag is checked directly and the visibility is polled.
        QVERIFY(!layout->isDrawerOpen());
        QCOMPARE(layout->selectedIndex(), 6);
        QTRY_VERIFY(!layout->drawer()->isVisible());

        // The menu button opens it too; a tap beside the panel closes it.
        QTest::mouseClick(layout->menuButton(), Qt::LeftButton);
        QVERIFY(layout->isDrawerOpen());
        // The click goes to the drawer widget itself, which reaches beyond its panel; x = 600 lies
        // outside the panel in this 800 wide window.
        QTest::mouseClick(layout->drawer(), Qt::LeftButton, {}, QPoint(600, 400));
        QVERIFY(!layout->isDrawerOpen());

        // Out-of-range calls are ignored, not clamped as the route argument is: clamping would
        // have moved the selection to 7 and then to 0, but it stays at 6.
        layout->changeTab(9);
        layout->changeTab(-2);
        QCOMPARE(layout->selectedIndex(), 6);
        QVERIFY(!layout->isDrawerOpen());
    }

    void crossingTheBreakpointStartsANewLayoutWithTheSameTabs()
    {
        DashboardScreen *screen = open(1440, {{QStringLiteral("initialTab"), 2}});
        QVERIFY(screen);
        // Selects a tab other than the route's, so that the check after the resize can tell a
        // restart at tab 2 from a selection carried over.
        screen->currentLayout()->selectTab(6);
        QList<QPointer<QWidget>> tabs;
        for (int i = 0; i < screen->currentLayout()->tabCount(); ++i)
            tabs << screen->currentLayout()->tab(i);
        QPointer<DashboardLayout> oldLayout = screen->currentLayout();
        window->resize(900, 900);
        QTRY_VERIFY(qobject_cast<DashboardMobileLayout *>(screen->currentLayout()));
        // The route's tab again, on the very tab screens of the old layout.
        QCOMPARE(screen->currentLayout()->selectedIndex(), 2);
        // The old layout may be deleted a little after the new one is in place, so its end is
        // polled for.
        QTRY_VERIFY(oldLayout.isNull());
        QCOMPARE(screen->currentLayout()->tabCount(), tabs.size());
        for (int i = 0; i < tabs.size(); ++i) {
            // Null here would mean that the tab was destroyed together with the old layout instead
            // of being handed over.
            QVERIFY(tabs[i]);
            QCOMPARE(screen->currentLayout()->tab(i), tabs[i].data());
            QCOMPARE(tabs[i]->isVisible(), i == 2);
        }
        // Crossing back must hand over the same widgets once more.
        window->resize(1300, 900);
        QTRY_VERIFY(qobject_cast<DashboardDesktopLayout *>(screen->currentLayout()));
        QCOMPARE(screen->currentLayout()->tab(6), tabs[6].data());
    }

    void aTabKeepsItsSearchTextAcrossTheBreakpoint()
    {
        // The bed owns the member state, and the screen works with a plain pointer to it. The bed
        // is local to this function while the window would live on until cleanup(), which is why
        // the window is reset explicitly at the end.
        MonitoringTestBed bed;
        StateObjects state;
        state.members = bed.members.get();
        const int members = int(DashboardTab::Members);
        DashboardScreen *screen = open(1440, {{QStringLiteral("initialTab"), members}}, state);
        QVERIFY(screen);
        QPointer<QWidget> tab = screen->currentLayout()->tab(members);
        auto *search = tab->findChild<QLineEdit *>(QStringLiteral("searchField"));
        QVERIFY(search);
        QTest::keyClicks(search, QStringLiteral("Bilal"));

        // Crosses the breakpoint in both directions, to mobile at 900 and back to desktop at 1300.
        for (const int width : {900, 1300}) {
            window->resize(width, 900);
            QTRY_COMPARE(qobject_cast<DashboardDesktopLayout *>(screen->currentLayout()) != nullptr, width >= 1200);
            // Has to come before search is read: search is a raw pointer to a child of the tab and
            // is valid only while the tab lives.
            QVERIFY(tab);
            QCOMPARE(screen->currentLayout()->tab(members), tab.data());
            QCOMPARE(search->text(), QStringLiteral("Bilal"));
            QVERIFY(tab->isVisible());
        }
        window.reset(); // before the state objects go
    }

    // The drawer flag may be set only on rows narrower than 1200, because render() requires the
    // mobile layout for it.
    void render_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("drawer");
        QTest::addColumn<QString>("name");
        QTest::newRow("desktop 1440") << 1440 << 0 << false << "dashboard_desktop_1440";
        QTest::newRow("desktop 1440 history") << 1440 << 5 << false << "dashboard_desktop_1440_history";
        QTest::newRow("mobile 800") << 800 << 0 << false << "dashboard_mobile_800";
        QTest::newRow("mobile 800 drawer") << 800 << 2 << true << "dashboard_mobile_800_drawer";
    }
    // Saves one picture per row and checks only that saving succeeded. The tab is chosen through
    // the route argument, so no click is needed before the shot.
    void render()
    {
        QFETCH(int, width);
        QFETCH(int, tab);
        QFETCH(bool, drawer);
        QFETCH(QString, name);
        DashboardScreen *screen = open(width, {{QStringLiteral("initialTab"), tab}});
        QVERIFY(screen);
        if (drawer) {
            auto *mobile = qobject_cast<DashboardMobileLayout *>(screen->currentLayout());
            QVERIFY(mobile);
            mobile->openDrawer();
            QTest::qWait(300); // the slide
        }
        QVERIFY(saveShot(window.get(), shot(name)));
    }
};

QTEST_MAIN(TestDashboardScreen)
#include "tst_dashboard_screen.moc"
