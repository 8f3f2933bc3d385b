/*
 * Drives the table monitoring screen as a user would, with clicks, resizes and typed text, and
 * checks both what it shows and what its providers hold. Each test first seeds a test bed, then
 * opens a window of a chosen width in which a navigator builds the screen from that bed's
 * providers. Data has to be seeded before the window opens if the first load is to pick it up.
 * Much of the screen's work finishes in the event loop, so many checks poll until they hold.
 * Several tests also save pictures for a person to look at.
 */
#include "widgets/MonitoringTestBed.h"
#include "database/repositories/MemberRepository.h"

#include "database/dao/TableDao.h"

#include "core/routes/AppRoutes.h"
#include "core/routes/Navigator.h"
#include "fixtures/Screenshot.h"
#include "screens/monitoring/MonitoringScreen.h"
#include "screens/monitoring/TableGrid.h"
#include "widgets/AppTextField.h"
#include "widgets/Toast.h"
#include "screens/monitoring/CreateTableCard.h"
#include "screens/monitoring/CreateTableDialog.h"
#include "screens/monitoring/DashboardGate.h"
#include "screens/monitoring/model/SecondTicker.h"
#include "screens/monitoring/ShortcutHelpDialog.h"
#include "screens/monitoring/TableCard.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// File names are appended to this directly, so the trailing slash has to stay.
const QString kShots = QStringLiteral("monitoring/");

// Finds a descendant button by object name and clicks it. If there is none, the failed check names
// it, but returns only from this helper: the calling test runs on to its next line.
void click(QWidget *root, const QString &name)
{
    auto *button = root->findChild<QAbstractButton *>(name);
    QVERIFY2(button, qPrintable(name));
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// QtTest runs the private slots in order of declaration, with init() and cleanup() around each one
// and around each data row. A slot ending in _data supplies the rows for the slot of the same name
// without that ending.
class TestMonitoringScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<MonitoringTestBed> bed;
    // Declared after the bed, so it is also destroyed before it; the screen inside works on
    // providers taken from the bed.
    std::unique_ptr<QWidget> window;
    // Owned by the window through its layout, so it is valid only from open() until the window is
    // reset.
    Navigator *navigator = nullptr;
    // A QPointer turns null by itself once the screen has been deleted, unlike the raw navigator
    // pointer.
    QPointer<MonitoringScreen> screen;

    // Builds the window and returns once the bed's tables have loaded. The checks inside return
    // only from open() when they fail, so the test that called it carries on.
    void open(int width, int height = 900)
    {
        window = std::make_unique<QWidget>();
        window->resize(width, height);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // Copied into the factory below, which the navigator can call long after open() has
        // returned, for instance when the dashboard chip is pressed.
        const MonitoringProviders providers = bed->providers();
        navigator = new Navigator([providers](const QString &name, const QVariantMap &args) -> QWidget * {
            if (name == AppRoutes::monitoring)
                return new MonitoringScreen(providers);
            // Any other route gets a plain label showing the route name and its initialTab
            // argument, so navigation can be tested without building the real screens.
            auto *label = new QLabel(name + QStringLiteral(" tab ")
                                     + args.value(QStringLiteral("initialTab")).toString());
            label->setObjectName(QStringLiteral("otherScreen"));
            return label;
        });
        layout->addWidget(navigator);
        navigator->pushNamed(AppRoutes::monitoring);
        // The cast gives null if the navigator's current screen is not a MonitoringScreen.
        screen = qobject_cast<MonitoringScreen *>(navigator->currentScreen());
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTRY_VERIFY(!bed->tables->isLoading());
        // Lets the event loop run a little longer, so that work queued by the end of loading is
        // done before the test looks at the screen.
        QTest::qWait(20);
    }

private slots:
    void initTestCase() { prepareApplication(); }
    void init() { bed = std::make_unique<MonitoringTestBed>(); }
    // Also runs after a failed test. The pin check is static and would otherwise leak into the
    // next test, and the window goes before the bed whose providers its screen uses.
    void cleanup()
    {
        DashboardGate::setPinCheck({});
        window.reset();
        bed.reset();
    }

    void clubWithoutTablesShowsOnlyTheCreateCard()
    {
        open(1440);
        QVERIFY(screen->isDesktopLayout());
        QVERIFY(!screen->grid()->isShowingSpinner());
        QVERIFY(screen->grid()->cards().isEmpty());
        QVERIFY(screen->grid()->createCard()->isVisible());
    }

    // Goes from wide to narrow and back: 1440 and 1300 must give the desktop layout, 800 the
    // mobile one. The running game and its bill have to survive the switch.
    void wideAndNarrowLayoutsSwitchAtTheBreakpoint()
    {
        bed->addTable(QStringLiteral("Table 01"));
        bed->addRule(QStringLiteral("Frame"), 200);
        const ProductModel cola = bed->addProduct(QStringLiteral("Cola"), 50, 10);
        open(1440);
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("MonitoringDesktop")));
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("unpaidColumn")));
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("shortcutsChip")));
        // The table, the rule and the product were made offline: they wait too.
        QTRY_COMPARE(screen->findChild<QAbstractButton *>(QStringLiteral("syncChip"))->text(),
                     QStringLiteral("Sync (3)"));
        QTRY_COMPARE(screen->grid()->cards().size(), 1);
        TableCard *card = screen->grid()->cards().first();
        card->startGame();
        card->attachCanteenItems({{cola, 2}});
        QVERIFY(card->width() <= 420);
        // The card keeps a width to height ratio of 0.72: at the full 420 wide it is 583 high,
        // from 583.33 rounded.
        QCOMPARE(qRound(card->width() / 0.72), card->height());

        window->resize(800, 900);
        QTRY_VERIFY(!screen->isDesktopLayout());
        // The narrow chip shows the bare number, without the word Sync: the 3 records from before
        // plus the game and the stock change make 5.
        QTRY_VERIFY(screen->findChild<QWidget *>(QStringLiteral("MonitoringMobile")));
        QTRY_VERIFY(!screen->findChild<QWidget *>(QStringLiteral("unpaidColumn")));
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("shortcutsChip")));
        // The running game and the sale of two colas (a stock change of its own) wait too.
        QTRY_COMPARE(screen->findChild<QAbstractButton *>(QStringLiteral("syncChip"))->text(), QStringLiteral("5"));
        QTRY_COMPARE(screen->grid()->cards().size(), 1);
        // Fetched again from the grid, because the pointer taken in the wide layout need not be
        // the card shown in the narrow one.
        card = screen->grid()->cards().first();
        QTRY_VERIFY(card->isRunning());
        // In the narrow layout the heights are fixed and no longer follow from the width.
        QCOMPARE(card->height(), 430);
        QCOMPARE(screen->grid()->createCard()->height(), 200);
        // What the bill held crosses over with the card.
        QCOMPARE(card->canteenItems().size(), 1);

        window->resize(1300, 900);
        QTRY_VERIFY(screen->isDesktopLayout());
    }

    // The chip counts every record the service has not yet had, not only games:
    // a khata debit made offline keeps it amber, and a press offline says what
    // waits instead of claiming "Synced".
    void syncChipCountsEveryWaitingRecord()
    {
        bed->addTable(QStringLiteral("Table 01"));
        const MemberModel ali = bed->addMember(QStringLiteral("Ali Raza"), QStringLiteral("03001234567"));
        // As if the last sync had sent them.
        QSqlQuery(DatabaseHelper::instance().database())
            .exec(QStringLiteral("UPDATE tables SET is_synced = 1, server_id = 11"));
        // Neither update has a WHERE clause, so each marks every row of its table. Both must run
        // before the screen opens, so that the chip starts from nothing waiting.
        QSqlQuery(DatabaseHelper::instance().database())
            .exec(QStringLiteral("UPDATE members SET is_synced = 1, server_id = 12"));
        open(1440);
        auto *chip = screen->findChild<QAbstractButton *>(QStringLiteral("syncChip"));
        QTRY_COMPARE(chip->text(), QStringLiteral("Synced"));

        // Written through the repository and not through the screen, so the chip has to notice the
        // new record without any press or reload by the test.
        MemberRepository::instance().addKhataDebit(*ali.id(), 500);
        QTRY_COMPARE_WITH_TIMEOUT(chip->text(), QStringLiteral("Sync (1)"), 5000);
        QTest::mouseClick(chip, Qt::LeftButton);
        QTRY_COMPARE(Toast::currentText(), QStringLiteral("Offline: 1 changes waiting"));
        // Nothing was sent, so the press must leave the count as it was.
        QCOMPARE(chip->text(), QStringLiteral("Sync (1)"));
    }

    // The rows sit on both sides of each limit: names of 10 and 11 characters, and timers of 4, 5,
    // 45 and 46 minutes. An empty error text means the field is accepted.
    void createTableChecksItsFields_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("timer");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("timerError");
        QTest::newRow("empty name") << "   "
                                    << "25"
                                    << "Name is required"
                                    << "";
        QTest::newRow("10 chars") << "Snooker 10"
                                  << "25"
                                  << ""
                                  << "";
        QTest::newRow("11 chars") << "Snooker 101"
                                  << "25"
                                  << "Maximum 10 characters allowed"
                                  << "";
        QTest::newRow("timer 5") << "T1"
                                 << "5"
                                 << ""
                                 << "";
        QTest::newRow("timer 45") << "T1"
                                  << "45"
                                  << ""
                                  << "";
        QTest::newRow("timer 4") << "T1"
                                 << "4"
                                 << ""
                                 << "Minimum duration is 5 minutes";
        QTest::newRow("timer 46") << "T1"
                                  << "46"
                                  << ""
                                  << "Maximum duration is 45 minutes";
        QTest::newRow("timer emptied") << "T1"
                                       << ""
                                       << ""
                                       << "Timer is required";
    }
    void createTableChecksItsFields()
    {
        QFETCH(QString, name);
        QFETCH(QString, timer);
        QFETCH(QString, nameError);
        QFETCH(QString, timerError);
        open(1440);
        click(screen, QStringLiteral("registerChip"));
        CreateTableDialog *dialog = nullptr;
        // The assignment sits inside the polled condition, so it is repeated until a dialog is
        // found, and the pointer is then ready for use. The extra parentheses mark the assignment
        // as intended.
        QTRY_VERIFY((dialog = shownDialog<CreateTableDialog>()));
        QCOMPARE(dialog->timerField()->text(), QStringLiteral("25"));
        dialog->nameField()->setText(name);
        dialog->timerField()->setText(timer);
        click(dialog, QStringLiteral("addTableButton"));
        QCOMPARE(dialog->nameField()->errorText(), nameError);
        QCOMPARE(dialog->timerField()->errorText(), timerError);
        // A row is valid only if it expects neither error. "T1" with "45" must create a table,
        // while "T1" with "46" must leave the dialog open and the list empty.
        const bool valid = nameError.isEmpty() && timerError.isEmpty();
        if (valid) {
            QTRY_VERIFY(!shownDialog<CreateTableDialog>());
            QTRY_COMPARE(screen->grid()->cards().size(), 1);
            QCOMPARE(bed->tables->tables().first().tableName(), name.trimmed());
            // QCOMPARE wants both sides of the same type, hence the optional built around the
            // number.
            QCOMPARE(bed->tables->tables().first().defaultMinutes(), std::optional<int>(timer.toInt()));
        } else {
            QVERIFY(dialog->isVisible());
            QVERIFY(bed->tables->tables().isEmpty());
            dialog->reject();
        }
    }

    // "  table 05 " has to clash with "Table 05", so names are compared without outer spaces and
    // regardless of case. The message quotes the trimmed text as it was typed.
    void createTableRefusesADuplicateName()
    {
        bed->addTable(QStringLiteral("Table 05"));
        open(1440);
        QTest::mouseClick(screen->grid()->createCard(), Qt::LeftButton);
        CreateTableDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog<CreateTableDialog>()));
        // A tap outside does not close it.
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        // The point (5, 5) is in the dialog's own coordinates: the dialog widget reaches beyond
        // its visible frame and itself receives the tap.
        QVERIFY(dialog->isVisible());
        dialog->nameField()->setText(QStringLiteral("  table 05 "));
        click(dialog, QStringLiteral("addTableButton"));
        QCOMPARE(dialog->errorText(), QStringLiteral("'table 05' already exists"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(bed->tables->tables().size(), 1);
        // The message is seen, not tucked under the visible part of the frame.
        auto *box = dialog->findChild<QWidget *>(QStringLiteral("createTableErrorBox"));
        QVERIFY(box);
        // visibleRegion() leaves out whatever parents clip or siblings cover, so it equals the
        // full rectangle only when the whole box can be seen. It is polled because the layout may
        // still be settling.
        QTRY_COMPARE(box->visibleRegion().boundingRect(), box->rect());
        // The box is mapped to dialog coordinates to match the frame's geometry, which is relative
        // to the frame's parent. This works as long as the frame is a direct child of the dialog.
        QVERIFY(dialog->frame()->geometry().contains(QRect(box->mapTo(dialog, QPoint(0, 0)), box->size())));
        saveShot(window.get(), kShots + QStringLiteral("dialog_create_table_duplicate.png"));
        // The same dialog must recover from the error: a free name closes it and adds the second
        // card.
        dialog->nameField()->setText(QStringLiteral("Table 06"));
        click(dialog, QStringLiteral("addTableButton"));
        QTRY_VERIFY(!shownDialog<CreateTableDialog>());
        QTRY_COMPARE(screen->grid()->cards().size(), 2);
    }

    void dashboardChipPassesThePinCheck_data()
    {
        QTest::addColumn<bool>("passed");
        QTest::addColumn<int>("width");
        QTest::newRow("refused") << false << 1440;
        QTest::newRow("passed, wide") << true << 1440;
        QTest::newRow("passed, narrow") << true << 800;
    }
    void dashboardChipPassesThePinCheck()
    {
        QFETCH(bool, passed);
        QFETCH(int, width);
        int asked = 0;
        // Stands in for the real pin prompt and answers at once. It counts in a local variable
        // held by reference, so it must not be called after this test returns; cleanup() removes
        // it.
        DashboardGate::setPinCheck([&asked, passed](QWidget *) -> QCoro::Task<bool> {
            ++asked;
            co_return passed;
        });
        open(width);
        click(screen, QStringLiteral("dashboardChip"));
        QTRY_COMPARE(asked, 1);
        // A refusal leads to no event that could be waited for, so a wrong navigation is given a
        // moment to happen before the route is read.
        QTest::qWait(20);
        QCOMPARE(navigator->currentRoute(), passed ? AppRoutes::dashboard : AppRoutes::monitoring);
    }

    // A table deleted at another counter while a game of ours runs on it is kept:
    // off the lists, its card stays until the game has been stopped here.
    void keptTableKeepsItsCardUntilItsGameEnds()
    {
        bed->addTable(QStringLiteral("Table 01"));
        const TableModel gone = bed->addTable(QStringLiteral("Table 02"));
        bed->addRule(QStringLiteral("Frame"), 200);
        open(1440);
        TableCard *card = nullptr;
        // Waits for the card and also for its selected price list, so that the game starts on a
        // card that has one.
        QTRY_VERIFY((card = screen->cardFor(*gone.id())) && card->selectedPricelist());
        card->startGame();
        QVERIFY(card->isRunning());

        // What a pull does when the service no longer has the table.
        TableDao::instance().hardDelete(*gone.id());
        // Blocks until the reload coroutine has finished, which is why the checks after it need no
        // polling.
        QCoro::waitFor(bed->tables->loadTables());
        QCOMPARE(bed->tables->tables().size(), 1);
        QCOMPARE(screen->grid()->cards().size(), 2);
        // Comparing pointers shows that the very same card outlived the reload, not a new one
        // built for the table.
        QCOMPARE(screen->cardFor(*gone.id()), card);
        QVERIFY(card->isRunning());
        QVERIFY(saveShot(window.get(), kShots + QStringLiteral("kept_table_running.png")));

        card->stopGame();
        QTRY_COMPARE(screen->grid()->cards().size(), 1);
        QVERIFY(!screen->cardFor(*gone.id()));
        QVERIFY(TableDao::instance().getById(*gone.id())); // still names the game's table
    }

    void tapOnTheBackgroundClearsTheSelection()
    {
        const TableModel table = bed->addTable(QStringLiteral("Table 01"));
        open(1440);
        QTRY_COMPARE(screen->grid()->cards().size(), 1);
        // Selected through the provider, without a click on the card, so the background tap is the
        // only mouse action tested.
        bed->games->setSelectedTable(table.id().value());
        QTest::mouseClick(screen->grid()->widget(), Qt::LeftButton, {},
                          QPoint(5, screen->grid()->widget()->height() - 5));
        QVERIFY(!bed->games->selectedTableId());
    }

    // The pictures to look at: eight tables in mixed states, wide and narrow.
    void screenshots()
    {
        const QStringList names = {QStringLiteral("Table 01"), QStringLiteral("Table 02"),  QStringLiteral("Table 03"),
                                   QStringLiteral("Table 04"), QStringLiteral("Snooker A"), QStringLiteral("Snooker B"),
                                   QStringLiteral("Pool 1"),   QStringLiteral("Pool 2")};
        // The two Pool tables get no default duration; the other six get 25 minutes.
        for (const QString &name : names)
            bed->addTable(name, name.startsWith(QLatin1String("Pool")) ? std::optional<int>() : std::optional<int>(25));
        bed->addRule(QStringLiteral("Frame"), 200);
        bed->addRule(QStringLiteral("Century"), 300);
        bed->addRule(QStringLiteral("Pool 8"), 150);
        bed->addRule(QStringLiteral("Six Red"), 250);
        const ProductModel cola = bed->addProduct(QStringLiteral("Cola"), 60, 20);
        const MemberModel ali = bed->addMember(QStringLiteral("Ali Raza"), QStringLiteral("3001234567"), 300);
        open(1440);
        QTRY_COMPARE(screen->grid()->cards().size(), 8);
        const QList<TableCard *> cards = screen->grid()->cards();
        // Read once, so that every start time below is an offset from the same moment and the
        // clock can be put back to it exactly.
        const QDateTime base = Clock::now();
        // Table 02 over its limit, Table 03 running with a member and canteen,
        // Snooker A running Double with two games, Table 04 selected and idle.
        Clock::set(base.addSecs(-26 * 60 - 12));
        // Started 26 minutes 12 seconds before base on a table set to 25 minutes, so it is 72
        // seconds over once the clock is back at base.
        cards[1]->startGame();
        // 12 minutes 34 seconds is still within the 25 minutes of Table 03.
        Clock::set(base.addSecs(-(12 * 60 + 34)));
        cards[2]->startGame();
        cards[2]->attachMember(ali);
        cards[2]->attachCanteenItems({{cola, 2}});
        Clock::set(base.addSecs(-(1 * 3600 + 2 * 60 + 5)));
        cards[4]->selectMode(PlayerMode::double_);
        cards[4]->startGame();
        bed->games->addGame(cards[4]->tableId(), QStringLiteral("Frame"), 200, QStringLiteral("Single"));
        // Put back before the tick below, so that the cards work out their times against base and
        // not against the last start.
        Clock::set(base);
        bed->games->setSelectedTable(cards[3]->tableId());
        emit SecondTicker::instance().tick(); // as the timer would, after moving Clock
        QVERIFY(cards[1]->timeLimitReached());
        // No event loop runs between the tick and this check, so a tick from the real timer cannot
        // come in between.
        QVERIFY(cards[1]->blinkOn());
        QTest::qWait(50);
        QVERIFY(saveShot(window.get(), kShots + QStringLiteral("monitoring_wide_1440x900.png")));

        window->resize(800, 900);
        QTRY_VERIFY(!screen->isDesktopLayout());
        QTRY_COMPARE(screen->grid()->cards().size(), 8);
        // Read through the grid again; the list of cards taken in the wide layout is not used
        // after the resize.
        QTRY_VERIFY(screen->grid()->cards().at(2)->isRunning());
        emit SecondTicker::instance().tick(); // as the timer would, after moving Clock
        QTest::qWait(50);
        QVERIFY(saveShot(window.get(), kShots + QStringLiteral("monitoring_narrow_800x900.png")));
        window->resize(1440, 900);
        QTRY_VERIFY(screen->isDesktopLayout());

        QTRY_COMPARE(screen->grid()->cards().size(), 8);
        QTRY_VERIFY(screen->grid()->cards().at(4)->isRunning());
        QTest::qWait(100);
        click(screen, QStringLiteral("shortcutsChip"));
        QTRY_VERIFY(shownDialog<ShortcutHelpDialog>());
        QTest::qWait(30);
        QVERIFY(saveShot(window.get(), kShots + QStringLiteral("dialog_shortcut_help.png")));
        // Closed and seen to be gone before the next dialog opens, so that each picture shows a
        // single dialog.
        shownDialog<ShortcutHelpDialog>()->reject();
        QTRY_VERIFY(!shownDialog<ShortcutHelpDialog>());

        click(screen, QStringLiteral("registerChip"));
        QTRY_VERIFY(shownDialog<CreateTableDialog>());
        QTest::qWait(30);
        QVERIFY(saveShot(window.get(), kShots + QStringLiteral("dialog_create_table.png")));
        shownDialog<CreateTableDialog>()->reject();
        QTRY_VERIFY(!shownDialog<CreateTableDialog>());
    }
};

// Supplies main(), which creates the application object and runs the slots. The moc file is
// included below because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestMonitoringScreen)
#include "tst_monitoring_screen.moc"
