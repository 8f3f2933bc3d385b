/*
 * Sends key presses to the monitoring screen and checks what each shortcut does: the dialog it
 * opens, the toast it shows, the lines it logs and the table card it changes. A test adds tables
 * to the bed and usually to the local list too, then calls open(), which puts the screen in a
 * Navigator and waits until the loaded tables match that list. After that press() sends keys to
 * the current layout and card() turns a list index into the widget to inspect. The list therefore
 * has to be filled in step with the bed, since both open() and card() rely on it.
 */
#include "widgets/MonitoringTestBed.h"

#include "core/routes/AppRoutes.h"
#include "core/routes/Navigator.h"
#include "core/shortcuts/AppShortcuts.h"
#include "screens/monitoring/MonitoringScreen.h"
#include "screens/monitoring/TableHistoryDialog.h"
#include "widgets/Toast.h"
#include "screens/monitoring/CreateTableDialog.h"
#include "screens/monitoring/DashboardGate.h"
#include "screens/monitoring/InventoryDialog.h"
#include "screens/monitoring/MembersDialog.h"
#include "screens/monitoring/SelectTableDialog.h"
#include "screens/monitoring/TableCard.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Builds the log line expected for a handled shortcut: keyLine("F1", "Start Game") gives "⌨️ [F1]
// → Start Game". QTest::ignoreMessage compares the whole text and fails the test when the message
// never comes, so this pattern must match the logged one character for character.
QString keyLine(const QString &keys, const QString &what)
{
    return QStringLiteral("⌨️ [%1] → %2").arg(keys, what);
}

} // namespace

class TestMonitoringShortcuts : public QObject
{
    Q_OBJECT

    std::unique_ptr<MonitoringTestBed> bed;
    // Owns the navigator and its screens through the widget tree. They work on the bed's
    // providers, so the window has to be destroyed before the bed.
    std::unique_ptr<QWidget> window;
    // Not owned here: the window's layout takes it as a child, so it is valid only from open()
    // until cleanup() resets the window.
    Navigator *navigator = nullptr;
    // A QPointer, so it turns null by itself once the screen widget is deleted.
    QPointer<MonitoringScreen> screen;
    // The tables in the order the test added them; the index given to card() counts in this list.
    QList<TableModel> tables;

    // Shows the screen in a fresh window and returns once the tables are loaded and keys can reach
    // it. The default width gives the desktop layout; 800 gives the narrow one. A failed check in
    // here returns from this helper, not from the test that called it.
    void open(int width = 1440)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, 900);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Captured by value below, because the navigator keeps the factory and calls it after
        // open() has returned.
        const MonitoringProviders providers = bed->providers();
        navigator = new Navigator([providers](const QString &name, const QVariantMap &) -> QWidget * {
            if (name == AppRoutes::monitoring)
                return new MonitoringScreen(providers);
            // Other routes get a plain label, so a test can check where the navigator went without
            // building the real screen.
            return new QLabel(name);
        });
        layout->addWidget(navigator);
        navigator->pushNamed(AppRoutes::monitoring);
        screen = qobject_cast<MonitoringScreen *>(navigator->currentScreen());
        window->show();
        window->activateWindow();
        // A widget only gets keyboard focus in an active window, and the focus check at the end of
        // open() depends on that.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QTRY_VERIFY(!bed->tables->isLoading());
        // The -1 stands for a grid that does not exist yet. It keeps an empty list from matching
        // too early: with no tables the expected 0 is reached only once the grid is there.
        QTRY_COMPARE(screen->grid() ? int(bed->tables->tables().size()) : -1, int(tables.size()));
        QTest::qWait(30);
        // The desktop layout must hold the focus itself; the narrow layout passes without it.
        QTRY_VERIFY(screen->currentLayout()->hasFocus() || !screen->isDesktopLayout());
    }

    // Sends the key to the layout shown at this moment, then lets queued events run so that
    // immediate effects can be checked right after the call.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(screen->currentLayout(), Qt::Key(key), modifiers);
        QCoreApplication::processEvents();
    }

    // Looks the card up by table id. The index must lie within the list, and the card may take a
    // moment to appear, which is why some tests first wait with QTRY_VERIFY(card(0)).
    TableCard *card(int index) { return screen->cardFor(tables.at(index).id().value()); }

private slots:
    void initTestCase() { prepareApplication(); }
    void init()
    {
        bed = std::make_unique<MonitoringTestBed>();
        tables.clear();
    }
    // The PIN check and the toast are set through static calls and would carry over into the next
    // test, so they are cleared here. The window goes before the bed it reads from.
    void cleanup()
    {
        DashboardGate::setPinCheck({});
        Toast::dismiss();
        window.reset();
        bed.reset();
    }

    // Pins the size and both ends of the key map, so adding or removing a shortcut means changing
    // the 17 here. The last intent carries 8 because price indexes start at zero.
    void keyMapCoversEveryKey()
    {
        const auto map = AppShortcuts::getShortcuts();
        QCOMPARE(map.size(), 17);
        QCOMPARE(map.first().keys, QKeySequence(Qt::Key_F1));
        QCOMPARE(map.last().intent, (ShortcutIntent{ShortcutIntentType::SelectPrice, 8}));
    }

    // The key is one-based and the logged price zero-based: CTRL+1 logs price 0 and CTRL+9 logs
    // price 8. Both lines are announced before each press, since a message has to be expected
    // before it is logged.
    void ctrlDigitOnlyWritesTheLog()
    {
        tables << bed->addTable(QStringLiteral("Table 01"));
        open();
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable(keyLine(QStringLiteral("CTRL+1"), QStringLiteral("Select Price 0"))));
        QTest::ignoreMessage(QtDebugMsg, "Selected price: 0");
        press(Qt::Key_1, Qt::ControlModifier);
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable(keyLine(QStringLiteral("CTRL+9"), QStringLiteral("Select Price 8"))));
        QTest::ignoreMessage(QtDebugMsg, "Selected price: 8");
        press(Qt::Key_9, Qt::ControlModifier);
        QVERIFY(!shownDialog<QDialog>());
    }

    // Table 01 is started through its card, which leaves Table 02 as the one free table, so F1
    // starts it without asking. The second F1 finds no free table and answers with a toast.
    void f1StartsTheOnlyFreeTableAtOnce()
    {
        tables << bed->addTable(QStringLiteral("Table 01")) << bed->addTable(QStringLiteral("Table 02"));
        bed->addRule(QStringLiteral("Frame"), 200);
        open();
        QTRY_VERIFY(card(0));
        card(0)->startGame();
        QTest::ignoreMessage(QtDebugMsg, qPrintable(keyLine(QStringLiteral("F1"), QStringLiteral("Start Game"))));
        press(Qt::Key_F1);
        QTRY_VERIFY(card(1)->isRunning());
        QVERIFY(!shownDialog<SelectTableDialog>());

        press(Qt::Key_F1);
        QTRY_COMPARE(Toast::currentText(), QStringLiteral("All tables are already running."));
    }

    // Two free tables make F1 ask. Choosing the second one shows that the choice decides, not the
    // order of the tables.
    void f1AsksWhichTableWhenSeveralAreFree()
    {
        tables << bed->addTable(QStringLiteral("Table 01")) << bed->addTable(QStringLiteral("Table 02"));
        bed->addRule(QStringLiteral("Frame"), 200);
        open();
        press(Qt::Key_F1);
        SelectTableDialog *dialog = nullptr;
        // QTRY_VERIFY evaluates its expression again and again, so the pointer is assigned anew on
        // each try until a dialog is found. The inner parentheses mark the assignment as intended.
        QTRY_VERIFY((dialog = shownDialog<SelectTableDialog>()));
        QCOMPARE(dialog->title(), QStringLiteral("Start Game"));
        dialog->choose(tables.at(1).id().value());
        QTRY_VERIFY(card(1)->isRunning());
        QVERIFY(!card(0)->isRunning());
    }

    // With no game running F2 only logs a line: no toast, unlike F1 and CTRL+P, and no dialog.
    // With two running it asks which one to end.
    void f2StopsTheChosenTableAndSaysNothingWhenNoneRuns()
    {
        tables << bed->addTable(QStringLiteral("Table 01")) << bed->addTable(QStringLiteral("Table 02"));
        bed->addRule(QStringLiteral("Frame"), 200);
        open();
        QTest::ignoreMessage(QtDebugMsg, qPrintable(keyLine(QStringLiteral("F2"), QStringLiteral("End Game"))));
        QTest::ignoreMessage(QtDebugMsg, "No active games");
        press(Qt::Key_F2);
        QVERIFY(Toast::currentText().isEmpty());
        QVERIFY(!shownDialog<SelectTableDialog>());

        card(0)->startGame();
        card(1)->startGame();
        press(Qt::Key_F2);
        SelectTableDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog<SelectTableDialog>()));
        QCOMPARE(dialog->title(), QStringLiteral("End Game"));
        dialog->choose(tables.at(1).id().value());
        QTRY_VERIFY(!card(1)->isRunning());
        QVERIFY(card(0)->isRunning());
        QVERIFY(bed->games->isTableActive(tables.at(0).id().value()));
        // The stopped game is found by its table id, so the order of the list does not matter. Its
        // total is the 200 of the Frame rule.
        const QList<GameModel> unpaid = bed->games->unpaidGames();
        const auto stopped = std::find_if(unpaid.begin(), unpaid.end(),
                                          [&](const GameModel &g) { return g.tableId() == tables.at(1).id().value(); });
        QVERIFY(stopped != unpaid.end());
        QCOMPARE(stopped->totalPrice(), std::optional<double>(200));
    }

    // Follows an item from the table choice through the inventory dialog to the card. One Cola at
    // 50 takes the stock from 10 to 9 and the bill from 200 to 250.
    void ctrlPHandsPickedItemsToTheChosenCard()
    {
        tables << bed->addTable(QStringLiteral("Table 01")) << bed->addTable(QStringLiteral("Table 02"));
        bed->addRule(QStringLiteral("Frame"), 200);
        const ProductModel cola = bed->addProduct(QStringLiteral("Cola"), 50, 10);
        open();
        QTest::ignoreMessage(QtDebugMsg, qPrintable(keyLine(QStringLiteral("CTRL+P"), QStringLiteral("Add Product"))));
        press(Qt::Key_P, Qt::ControlModifier);
        QTRY_COMPARE(Toast::currentText(), QStringLiteral("No active games running"));

        card(0)->startGame();
        card(1)->startGame();
        press(Qt::Key_P, Qt::ControlModifier);
        SelectTableDialog *pick = nullptr;
        QTRY_VERIFY((pick = shownDialog<SelectTableDialog>()));
        QCOMPARE(pick->title(), QStringLiteral("Add Product"));
        pick->choose(tables.at(1).id().value());
        InventoryDialog *inventory = nullptr;
        QTRY_VERIFY((inventory = shownDialog<InventoryDialog>()));
        // The button's name ends in the product id; one click picks a quantity of one.
        QTest::mouseClick(inventory->findChild<QAbstractButton *>("plus_" + QString::number(cola.id().value())),
                          Qt::LeftButton);
        QCoreApplication::processEvents();
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable(QStringLiteral("Product added to table %1").arg(tables.at(1).id().value())));
        QTest::mouseClick(inventory->findChild<QAbstractButton *>(QStringLiteral("addToBillButton")), Qt::LeftButton);
        QTRY_COMPARE(card(1)->canteenItems().size(), 1);
        QVERIFY(card(0)->canteenItems().isEmpty());
        // The stock is already lower here, while the game still runs; stopping the game is not
        // what takes the item out.
        QCOMPARE(bed->products->getById(cola.id().value())->quantity(), 9);
        card(1)->stopGame();
        QCOMPARE(bed->games->unpaidGames().first().totalPrice(), std::optional<double>(250));
    }

    // The table dialog appears even though just one game runs, unlike F1 with a single free table.
    void ctrlMAssignsTheMemberThroughTheCard()
    {
        tables << bed->addTable(QStringLiteral("Table 01"));
        bed->addRule(QStringLiteral("Frame"), 200);
        const MemberModel ali = bed->addMember(QStringLiteral("Ali Raza"), QStringLiteral("3001234567"));
        open();
        card(0)->startGame();
        // Read while the game runs, so that the same game can be found in the repository
        // afterwards.
        const qint64 gameId = *card(0)->currentGameId();
        QTest::ignoreMessage(QtDebugMsg, qPrintable(keyLine(QStringLiteral("CTRL+M"), QStringLiteral("Add Member"))));
        press(Qt::Key_M, Qt::ControlModifier);
        SelectTableDialog *pick = nullptr;
        QTRY_VERIFY((pick = shownDialog<SelectTableDialog>()));
        QCOMPARE(pick->title(), QStringLiteral("Add Member"));
        pick->choose(tables.at(0).id().value());
        MembersDialog *members = nullptr;
        QTRY_VERIFY((members = shownDialog<MembersDialog>()));
        members->choose(ali.id().value());
        QTest::mouseClick(members->findChild<QAbstractButton *>(QStringLiteral("assignButton")), Qt::LeftButton);
        // The default member keeps the comparison valid on tries made before a member is selected,
        // when the optional is still empty.
        QTRY_COMPARE(card(0)->selectedMember().value_or(MemberModel()).id(), ali.id());
        // Reads the repository rather than the card, to show that the assignment was stored. If no
        // game has the id, the list stays empty and the comparison fails.
        QList<qint64> stored;
        for (const GameModel &g : GameRepository::instance().getLocalGames())
            if (g.id() == gameId)
                stored = g.memberIdsList();
        QCOMPARE(stored, QList<qint64>({ali.id().value()}));
    }

    // Starts without tables to get the toast, then adds one while the screen is open and waits for
    // its card. History needs a table but no running game.
    void ctrlHOpensTheChosenTablesHistory()
    {
        open();
        QTest::ignoreMessage(QtDebugMsg, qPrintable(keyLine(QStringLiteral("CTRL+H"), QStringLiteral("Open History"))));
        press(Qt::Key_H, Qt::ControlModifier);
        QTRY_COMPARE(Toast::currentText(), QStringLiteral("No tables available"));

        tables << bed->addTable(QStringLiteral("Table 01"));
        QTRY_VERIFY(card(0));
        press(Qt::Key_H, Qt::ControlModifier);
        SelectTableDialog *pick = nullptr;
        QTRY_VERIFY((pick = shownDialog<SelectTableDialog>()));
        QCOMPARE(pick->title(), QStringLiteral("Session History"));
        pick->choose(tables.at(0).id().value());
        TableHistoryDialog *history = nullptr;
        QTRY_VERIFY((history = shownDialog<TableHistoryDialog>()));
        QCOMPARE(history->tableId(), tables.at(0).id().value());
        history->reject();
    }

    // Checks three shortcuts that need no table, in one window. The PIN check is replaced by one
    // that counts its calls and says yes, so CTRL+D passes the gate without a lock screen.
    void ctrlSCtrlTAndCtrlD()
    {
        int asked = 0;
        // The callback refers to the local counter, which ends with this test; cleanup() removes
        // the callback before the next test starts.
        DashboardGate::setPinCheck([&asked](QWidget *) -> QCoro::Task<bool> {
            ++asked;
            co_return true;
        });
        open();
        QTest::ignoreMessage(QtDebugMsg, qPrintable(keyLine(QStringLiteral("CTRL+S"), QStringLiteral("Sync"))));
        press(Qt::Key_S, Qt::ControlModifier);
        // The bed holds no games, so the sync ends with this error, which serves as the sign that
        // the key started it.
        QTRY_COMPARE(bed->games->error(), std::optional<QString>(QStringLiteral("No games synced (check internet)")));

        QTest::ignoreMessage(QtDebugMsg, qPrintable(keyLine(QStringLiteral("CTRL+T"), QStringLiteral("New Table"))));
        press(Qt::Key_T, Qt::ControlModifier);
        QTRY_VERIFY(shownDialog<CreateTableDialog>());
        shownDialog<CreateTableDialog>()->reject();
        QTRY_VERIFY(!shownDialog<CreateTableDialog>());
        // The window manager gives the window back its focus when a dialog closes;
        // the offscreen platform does not, so the test does.
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));

        QTest::ignoreMessage(QtDebugMsg, qPrintable(keyLine(QStringLiteral("CTRL+D"), QStringLiteral("Dashboard"))));
        screen->currentLayout()->setFocus();
        press(Qt::Key_D, Qt::ControlModifier);
        // The gate must be asked exactly once, and the dashboard route must follow its yes.
        QTRY_COMPARE(asked, 1);
        QTRY_COMPARE(navigator->currentRoute(), AppRoutes::dashboard);
    }

    // The setup is one in which F1 would start the game at once on the desktop, so a card that
    // stays idle is down to the narrow layout.
    void narrowLayoutHasNoShortcuts()
    {
        tables << bed->addTable(QStringLiteral("Table 01"));
        bed->addRule(QStringLiteral("Frame"), 200);
        open(800);
        QVERIFY(!screen->isDesktopLayout());
        press(Qt::Key_F1);
        // An event that should not happen cannot be waited for, so a late start gets a short time
        // to show itself.
        QTest::qWait(20);
        QVERIFY(!card(0)->isRunning());
    }
};

// The test class has Q_OBJECT in a .cpp file, so its moc output is included below, after the
// class.
QTEST_MAIN(TestMonitoringShortcuts)
#include "tst_monitoring_shortcuts.moc"
