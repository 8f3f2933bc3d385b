// The live screen as the counter uses it, through the program's own root: the
// staff move between the dashboard and the grid all evening, and the keys must
// reach the one grid on show, bill what the button would, and never bill a game
// twice.
#include "app/MainWindow.h"
#include "app/MyApp.h"
#include "core/AppHooks.h"
#include "core/routes/AppRoutes.h"
#include "core/routes/Navigator.h"
#include "core/session/Preferences.h"
#include "core/session/SessionManager.h"
#include "database/dao/GameDao.h"
#include "database/dao/ProductDao.h"
#include "fixtures/Screenshot.h"
#include "providers/AuthProvider.h"
#include "providers/GameProvider.h"
#include "screens/auth/LoginScreen.h"
#include "screens/dashboard/DashboardMobileLayout.h"
#include "screens/dashboard/DashboardScreen.h"
#include "screens/monitoring/MonitoringScreen.h"
#include "screens/shell/MainShell.h"
#include "widgets/MonitoringTestBed.h"
#include "widgets/Toast.h"
#include "widgets/auth/AuthBanner.h"
#include "screens/monitoring/InventoryDialog.h"
#include "screens/monitoring/MembersDialog.h"
#include "screens/monitoring/SelectTableDialog.h"
#include "screens/monitoring/TableCard.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestLiveScreenE2e : public QObject
{
    Q_OBJECT

    std::unique_ptr<MonitoringTestBed> bed;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MyApp> root;
    TableModel table1;
    TableModel table2;
    ProductModel water;

    // The club: two tables, one rule, water in the canteen; then the program
    // starts signed in, as it does every morning.
    void startProgram(int width = 1440)
    {
        table1 = bed->addTable(u"Table 1"_s);
        table2 = bed->addTable(u"Table 2"_s);
        bed->addRule(u"Century"_s, 300);
        water = bed->addProduct(u"Water"_s, 60, 10);
        bed->dropProviders(); // the program makes its own

        window = std::make_unique<MainWindow>();
        window->resize(width, 900);
        root = std::make_unique<MyApp>(window.get());
        root->build();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCOMPARE(nav()->routeStack(), QStringList{AppRoutes::dashboard});
    }

    Navigator *nav() const { return root->rootNavigator(); }
    MainShell *shell() const { return qobject_cast<MainShell *>(nav()->currentScreen()); }
    MonitoringScreen *screen() const { return qobject_cast<MonitoringScreen *>(shell()->monitoringPage()); }

    // Clicks a button once it is laid out where the pointer would find it.
    void click(QWidget *within, const QString &name)
    {
        QAbstractButton *button = nullptr;
        QTRY_VERIFY2((button = within->findChild<QAbstractButton *>(name)) && button->isVisible()
                         && button->width() > 10 && button->window()->isVisible(),
                     qPrintable(name));
        QTest::qWait(20); // pending layout of a screen just shown
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void toGrid()
    {
        QVERIFY(shell()->dashboard()->isVisible());
        click(shell()->dashboard(), u"monitoringGridButton"_s);
        QTRY_VERIFY(screen()->isVisible());
    }

    void toDashboard()
    {
        click(screen(), u"dashboardChip"_s);
        QTRY_VERIFY(shell()->dashboard()->isVisible());
    }

    // Keys as the staff press them: to whatever has the focus, or the window.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A window manager gives the window back its activation when a dialog
        // closes; the offscreen platform does not, so the test does.
        if (!window->isActiveWindow()) {
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
        }
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : window.get();
        QTest::keyClick(target, Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }

    template <typename D>
    D *waitForDialog()
    {
        D *dialog = nullptr;
        for (int i = 0; i < 200 && !(dialog = shownDialog<D>()); ++i)
            QTest::qWait(10);
        return dialog;
    }

    GameModel storedGameOf(const TableModel &table)
    {
        for (const GameModel &g : GameDao::instance().getAll())
            if (g.tableId() == table.id())
                return g;
        qFatal("no game stored for the table");
    }

private slots:
    void initTestCase() { prepareApplication(); }
    void init() { bed = std::make_unique<MonitoringTestBed>(); }
    void cleanup()
    {
        Toast::dismiss();
        root.reset();
        window.reset();
        bed.reset();
    }

    // After three trips between the dashboard and the grid, the keys (F1,
    // Ctrl+P, Ctrl+M, F2) play Table 2 exactly as the buttons play Table 1: each
    // game is stored once, with its item, its member and the item in its total,
    // and both cards are idle; a second stop of a stopped game is refused.
    void keysBillWhatTheButtonsBillAfterSwitchingScreens()
    {
        const MemberModel bilal = bed->addMember(u"Bilal Ahmed"_s, u"3001234567"_s);
        startProgram();
        for (int trip = 0; trip < 3; ++trip) {
            toGrid();
            toDashboard();
        }
        toGrid();
        // One shell, one live screen, one card per table: nothing hidden can
        // take a key meant for the grid on show.
        QCOMPARE(nav()->routeStack(), QStringList{AppRoutes::dashboard});
        QCOMPARE(window->findChildren<MonitoringScreen *>().size(), 1);
        QTRY_COMPARE(window->findChildren<TableCard *>(u"tableCard_%1"_s.arg(*table2.id())).size(), 1);
        QCOMPARE(window->windowListeners().size(), 1);
        TableCard *byButtons = nullptr;
        TableCard *byKeys = nullptr;
        QTRY_VERIFY((byButtons = screen()->cardFor(*table1.id())) && byButtons->selectedPricelist());
        QTRY_VERIFY((byKeys = screen()->cardFor(*table2.id())) && byKeys->selectedPricelist());

        // Table 1 by its buttons.
        click(byButtons, u"startButton"_s);
        QTRY_VERIFY(byButtons->isRunning());
        click(byButtons, u"inventoryButton"_s);
        auto *inventory = waitForDialog<InventoryDialog>();
        QVERIFY(inventory);
        click(inventory, u"plus_%1"_s.arg(*water.id()));
        click(inventory, u"addToBillButton"_s);
        QTRY_COMPARE(byButtons->canteenItems().size(), 1);
        click(byButtons, u"membersButton"_s);
        auto *members = waitForDialog<MembersDialog>();
        QVERIFY(members);
        QTRY_VERIFY(members->findChild<QWidget *>(u"memberTile_%1"_s.arg(*bilal.id())));
        members->choose(*bilal.id());
        click(members, u"assignButton"_s);
        QTRY_VERIFY(byButtons->selectedMember());

        // Table 2 by the keys (F1 with one free table starts it at once).
        press(Qt::Key_F1);
        QTRY_VERIFY(byKeys->isRunning());
        SelectTableDialog *pick = nullptr;
        press(Qt::Key_P, Qt::ControlModifier);
        QVERIFY((pick = waitForDialog<SelectTableDialog>()));
        pick->choose(*table2.id());
        QVERIFY((inventory = waitForDialog<InventoryDialog>()));
        click(inventory, u"plus_%1"_s.arg(*water.id()));
        click(inventory, u"addToBillButton"_s);
        QTRY_COMPARE(byKeys->canteenItems().size(), 1);
        press(Qt::Key_M, Qt::ControlModifier);
        QVERIFY((pick = waitForDialog<SelectTableDialog>()));
        pick->choose(*table2.id());
        QVERIFY((members = waitForDialog<MembersDialog>()));
        QTRY_VERIFY(members->findChild<QWidget *>(u"memberTile_%1"_s.arg(*bilal.id())));
        members->choose(*bilal.id());
        click(members, u"assignButton"_s);
        QTRY_VERIFY(byKeys->selectedMember());
        QVERIFY(saveShot(window.get(), u"live/e2e_running_with_item.png"_s));

        click(byButtons, u"stopButton"_s);
        QTRY_VERIFY(!byButtons->isRunning());
        press(Qt::Key_F2);
        QVERIFY((pick = waitForDialog<SelectTableDialog>()));
        pick->choose(*table2.id());
        QTRY_VERIFY(!byKeys->isRunning());

        for (const TableModel &table : {table1, table2}) {
            const GameModel game = storedGameOf(table);
            QVERIFY(game.endTime());
            QCOMPARE(game.totalPrice(), std::optional<double>(360));
            QCOMPARE(game.productsList().size(), 1);
            QCOMPARE(game.productsList().first().name(), u"Water"_s);
            QVERIFY(game.memberIdsList().contains(*bilal.id()));
        }
        QCOMPARE(ProductDao::instance().getLiveById(*water.id())->quantity(), 8);
        for (TableCard *card : {byButtons, byKeys}) {
            QVERIFY(!card->findChild<QWidget *>(u"liveBadge"_s)->isVisible());
            QVERIFY(card->findChild<QWidget *>(u"idleContent"_s)->isVisible());
        }
        QVERIFY(saveShot(window.get(), u"live/e2e_after_keyboard_stop.png"_s));

        // The stored bill stands: a second stop of the same game is refused.
        const GameModel game = storedGameOf(table2);
        GameProvider *games = root->gameProvider();
        games->endGame(u"2030-01-01 00:00:00"_s, *game.id(), u"[]"_s, u"[]"_s, 60);
        QVERIFY(games->error());
        QCOMPARE(storedGameOf(table2).totalPrice(), std::optional<double>(360));
        QCOMPARE(storedGameOf(table2).endTime(), game.endTime());
    }

    // After a dialog has closed the keys answer at once, wherever the focus went.
    void shortcutsAnswerAfterADialog()
    {
        const MemberModel bilal = bed->addMember(u"Bilal Ahmed"_s, u"3001234567"_s);
        startProgram();
        toGrid();
        TableCard *card = nullptr;
        QTRY_VERIFY((card = screen()->cardFor(*table1.id())) && card->selectedPricelist());
        card->startGame();
        QVERIFY(card->isRunning());

        click(card, u"membersButton"_s);
        auto *members = waitForDialog<MembersDialog>();
        QVERIFY(members);
        QTRY_VERIFY(members->findChild<QWidget *>(u"memberTile_%1"_s.arg(*bilal.id())));
        members->choose(*bilal.id());
        click(members, u"assignButton"_s);
        QTRY_VERIFY(card->selectedMember());
        QTRY_VERIFY(!shownDialog<MembersDialog>());
        // Whatever held the focus before the dialog, it holds none of the grid now.
        if (QWidget *focused = QApplication::focusWidget())
            focused->clearFocus();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));

        press(Qt::Key_P, Qt::ControlModifier);
        auto *pick = waitForDialog<SelectTableDialog>();
        QVERIFY2(pick, "Ctrl+P did nothing after the members dialog");
        QCOMPARE(pick->title(), u"Add Product"_s);
        pick->reject();
    }

    // A 401 ends the session with a word on the login screen; after the next
    // sign-in the running game, its item and its member are back on the card.
    void sessionExpiredSaysSoAndTheGameCarriesOn()
    {
        const MemberModel bilal = bed->addMember(u"Bilal Ahmed"_s, u"3001234567"_s);
        startProgram();
        toGrid();
        TableCard *card = nullptr;
        QTRY_VERIFY((card = screen()->cardFor(*table1.id())) && card->selectedPricelist());
        card->startGame();
        card->attachCanteenItems({{water, 2}});
        card->attachMember(bilal);

        QVERIFY(AppHooks::onSessionExpired());
        QCoro::waitFor(SessionManager::instance().clearSession());
        AppHooks::onSessionExpired()();
        QTRY_VERIFY(qobject_cast<LoginScreen *>(nav()->currentScreen()));
        auto *banner = nav()->currentScreen()->findChild<AuthBanner *>();
        QVERIFY(banner);
        QCOMPARE(banner->text(), u"Session expired. Please log in again."_s);

        QCoro::waitFor(
            SessionManager::instance().saveSession(u"owner@club.pk"_s, u"admin"_s, u"tok-2"_s, 7, u"Owner"_s));
        nav()->pushNamedAndRemoveAll(AppRoutes::dashboard);
        QTRY_VERIFY(shell());
        toGrid();
        QTRY_VERIFY((card = screen()->cardFor(*table1.id())) && card->isRunning());
        QCOMPARE(card->canteenItems().size(), 1);
        QCOMPARE(card->canteenItems().first().quantity, 2);
        QVERIFY(card->selectedMember());
        QCOMPARE(card->selectedMember()->name(), u"Bilal Ahmed"_s);
    }

    // On a narrow window the drawer leads back to the grid.
    void narrowDashboardLeadsToTheGrid()
    {
        startProgram(900);
        QTRY_VERIFY(shell()->dashboard()->currentLayout());
        auto *mobile = qobject_cast<DashboardMobileLayout *>(shell()->dashboard()->currentLayout());
        QVERIFY(mobile);
        mobile->openDrawer();
        QTest::qWait(300);
        QVERIFY(saveShot(window.get(), u"live/e2e_narrow_drawer.png"_s));
        QVERIFY(mobile->isDrawerOpen());
        QSignalSpy asked(mobile, &DashboardLayout::monitoringRequested);
        click(mobile, u"drawerMonitoringGrid"_s);
        QTRY_COMPARE(asked.size(), 1);
        QTRY_VERIFY(!mobile->isDrawerOpen());
        QTRY_COMPARE(shell()->index(), int(MainShell::MonitoringPage));
        QTRY_VERIFY(screen()->isVisible());
        QCOMPARE(window->findChildren<MonitoringScreen *>().size(), 1);
    }
};

QTEST_MAIN(TestLiveScreenE2e)
#include "tst_live_screen_e2e.moc"
