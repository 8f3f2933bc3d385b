/*
 * Drives a table card through its real widgets and checks each step in three places: the text on
 * the card, the game provider's session and the stored games. A fresh test bed and one table are
 * made for each test, and the card is then built on that bed's providers, so rules a test wants
 * from the first frame must be added before makeCard(). Time moves only by setting Clock, and a
 * running card sees the new time when SecondTicker ticks. Singletons such as SecondTicker,
 * Preferences and ConnectivityService are reached directly, so some tests compare against a
 * starting value or put a setting back. Work done through the event loop is awaited with the QTRY
 * macros, while direct results are checked at once.
 */
#include "widgets/MonitoringTestBed.h"
#include "widgets/Toast.h"

#include "core/format/Format.h"
#include "core/network/ApiConstants.h"
#include "fixtures/FakeResponse.h"
#include "core/session/Preferences.h"
#include "fixtures/Screenshot.h"
#include "screens/monitoring/AddGameDialog.h"
#include "screens/monitoring/InventoryDialog.h"
#include "screens/monitoring/MembersDialog.h"
#include "screens/monitoring/PricingRuleSelector.h"
#include "screens/monitoring/model/SecondTicker.h"
#include "screens/monitoring/SegmentStrip.h"
#include "screens/monitoring/SessionHistoryDialog.h"
#include "screens/monitoring/TableCard.h"
#include "screens/monitoring/model/TableCardMemory.h"

#include <QAbstractButton>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace {

// Looks for a label first and then for a button, so one helper reads chips, pills and buttons
// alike. The search goes through all descendants of root.
QString textOf(QWidget *root, const QString &name)
{
    if (auto *label = root->findChild<QLabel *>(name))
        return label->text();
    if (auto *button = root->findChild<QAbstractButton *>(name))
        return button->text();
    // A missing widget gives a text that names it, so the comparison fails readably instead of
    // crashing on a null pointer.
    return QStringLiteral("<no %1>").arg(name);
}

void clickSegment(SegmentStrip *strip, int index)
{
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->segmentRect(index).center());
}

// ruleIndex counts over all rules, not within a row: with four rules, index 3 is the only segment
// of the second row. The strip that holds the rule receives the click.
void clickRule(PricingRuleSelector *selector, int ruleIndex)
{
    SegmentStrip *strip = selector->stripOf(ruleIndex);
    QTest::mouseClick(strip, Qt::LeftButton, {}, selector->segmentCentre(ruleIndex));
}

// Clicks by object name, after proving that the button exists and is enabled. A failed check
// returns from this helper only, so the calling test runs on to its next check, already marked as
// failed.
void click(QWidget *root, const QString &name)
{
    auto *button = root->findChild<QAbstractButton *>(name);
    QVERIFY2(button, qPrintable(name));
    QVERIFY2(button->isEnabled(), qPrintable(name + " is disabled"));
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() before and cleanup()
// after each test and each data row. A slot ending in _data supplies the rows for the slot of the
// same name without that ending.
class TestTableCard : public QObject
{
    Q_OBJECT

    std::unique_ptr<MonitoringTestBed> bed;
    // Owns the card through the widget tree. It is declared after bed, so it is also destroyed
    // before it, and a card never outlives the providers it was given.
    std::unique_ptr<QWidget> window;
    TableModel table;

    // Builds the card in a window of its own and shows it. Calling it again replaces the window:
    // the old card is deleted by the assignment to window, before the new one is constructed. It
    // returns null if the window is never exposed, because QVERIFY cannot be used in a function
    // that returns a value.
    TableCard *makeCard(TableCardMemory *memory = nullptr)
    {
        window = std::make_unique<QWidget>();
        window->resize(1000, 800);
        window->setStyleSheet(QStringLiteral("background: #0D1321;"));
        auto *card = new TableCard(table, bed->providers(), memory, window.get());
        card->setGeometry(20, 20, 380, 528);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        // The card does part of its set-up from the event loop, so a test that looked at it
        // straight after show() could still see the state before the restore.
        QTest::qWait(0); // the first-frame restore
        QCoreApplication::processEvents();
        return card;
    }

    // Seconds count from the start of the game, not from the last call, so calls do not add up.
    // The card must be running, since startedAt() is dereferenced unchecked.
    void advanceTo(TableCard *card, qint64 secondsSinceStart)
    {
        Clock::set(card->startedAt()->addSecs(secondsSinceStart));
        emit SecondTicker::instance().tick(); // as the timer would, after moving Clock
    }

    // Reads the game back from the repository rather than from the card or the provider, so the
    // checks see what was really stored. An unknown id gives a default GameModel, whose values
    // then fail the comparison.
    GameModel storedGame(qint64 id)
    {
        for (const GameModel &g : GameRepository::instance().getLocalGames())
            if (g.id() == id)
                return g;
        return {};
    }

private slots:
    void initTestCase() { prepareApplication(); }

    // The table's limit is 25 minutes, which the alert test relies on as 25 * 60 = 1500 seconds.
    void init()
    {
        bed = std::make_unique<MonitoringTestBed>();
        table = bed->addTable(QStringLiteral("Table 01"), 25);
    }

    void cleanup()
    {
        // The window goes first, because its card still uses the providers that belong to the bed.
        window.reset();
        bed.reset();
    }

    void withoutPricingRulesNothingCanStart()
    {
        TableCard *card = makeCard();
        QVERIFY(card);
        QVERIFY(card->findChild<SegmentStrip *>(QStringLiteral("noPricingRules")));
        auto *start = card->findChild<QPushButton *>(QStringLiteral("startButton"));
        QCOMPARE(start->text(), QStringLiteral("START (F1)"));
        QVERIFY(!start->isEnabled());
        // Calls the method directly, past the disabled button, to prove that startGame() itself
        // refuses to run without a rule.
        card->startGame();
        QVERIFY(!card->isRunning());
        QVERIFY(bed->games->games().isEmpty());

        // A rule arriving later becomes the choice at once.
        const PriceListModel rule = bed->addRule(QStringLiteral("Frame"), 200);
        // The new rule reaches the card through the event loop, so the button is awaited. Once it
        // is enabled, the choice has been made without a click.
        QTRY_VERIFY(start->isEnabled());
        QCOMPARE(card->selectedPricelist()->id(), rule.id());
    }

    void idleCardOffersRulesInRowsOfThreeAndModes()
    {
        // Four rules are the smallest number that spills into a second row: three in the first
        // strip, one in the second.
        for (int i = 1; i <= 4; ++i)
            bed->addRule(QStringLiteral("Rule %1").arg(i), i * 100);
        TableCard *card = makeCard();
        auto *selector = card->findChild<PricingRuleSelector *>(QStringLiteral("pricingSelector"));
        QCOMPARE(selector->stripOf(0)->segments(),
                 QStringList({QStringLiteral("Rule 1"), QStringLiteral("Rule 2"), QStringLiteral("Rule 3")}));
        QCOMPARE(selector->stripOf(3)->segments(), QStringList({QStringLiteral("Rule 4")}));
        QCOMPARE(card->selectedPricelist()->gameType(), QStringLiteral("Rule 1"));
        QCOMPARE(selector->stripOf(0)->selectedIndex(), 0);

        clickRule(selector, 3);
        QCOMPARE(card->selectedPricelist()->gameType(), QStringLiteral("Rule 4"));
        // selectedIndex() counts within one strip, so the fourth rule is index 0 of its own row.
        // The first row must drop to -1, or two rules would look chosen at once.
        QCOMPARE(selector->stripOf(3)->selectedIndex(), 0);
        QCOMPARE(selector->stripOf(0)->selectedIndex(), -1);

        auto *modes = card->findChild<SegmentStrip *>(QStringLiteral("modeSelector"));
        QCOMPARE(modes->segments(), QStringList({QStringLiteral("Single"), QStringLiteral("Double")}));
        QCOMPARE(modes->selectedIndex(), 0);
        clickSegment(modes, 1);
        QCOMPARE(card->selectedMode(), PlayerMode::double_);
        QCOMPARE(modes->selectedIndex(), 1);
        QCOMPARE(textOf(card, QStringLiteral("historyButton")), QStringLiteral("History (Ctrl+H)"));
        QVERIFY(card->findChild<QWidget *>(QStringLiteral("liveBadge"))->isHidden());
    }

    // The road of one game: start Double, add a Single game, canteen items twice,
    // a member, stop; the game waits unpaid with the whole bill.
    void oneGameFromStartToUnpaid()
    {
        const PriceListModel century = bed->addRule(QStringLiteral("Century"), 300);
        // The order of adding matters: Century comes first and is therefore the card's default
        // choice, and Frame becomes rule index 1 in the dialog below.
        bed->addRule(QStringLiteral("Frame"), 200);
        const ProductModel cola = bed->addProduct(QStringLiteral("Cola"), 50, 10);
        const MemberModel ali = bed->addMember(QStringLiteral("Ali Raza"), QStringLiteral("3001234567"));
        TableCard *card = makeCard();
        QCOMPARE(card->selectedPricelist()->id(), century.id());
        clickSegment(card->findChild<SegmentStrip *>(QStringLiteral("modeSelector")), 1);

        // The expected message must be announced before the click that logs it, and the test fails
        // if it does not come. A pattern is used because the local id is not known yet.
        QTest::ignoreMessage(QtDebugMsg,
                             QRegularExpression(QStringLiteral("^\\[GAME START\\] Table=%1 localId=\\d+ serverId=null "
                                                               "time=2025-03-07 21:05:00$")
                                                    .arg(table.id().value())));
        click(card, QStringLiteral("startButton"));
        QVERIFY(card->isRunning());
        QVERIFY(card->currentGameId());
        // Double charges twice the rule's price: 2 × 300 = 600. The cost is already the full 600
        // at 00:00, because a game is billed at a fixed price and not by elapsed time.
        QCOMPARE(textOf(card, QStringLiteral("rateChip")), QStringLiteral("Rate: PKR 600.0"));
        QCOMPARE(textOf(card, QStringLiteral("costChip")), QStringLiteral("Cost: 600"));
        QCOMPARE(textOf(card, QStringLiteral("modeChip")), QStringLiteral("Mode: Double"));
        QCOMPARE(textOf(card, QStringLiteral("startChip")), QStringLiteral("Start: 09:05 PM"));
        QCOMPARE(textOf(card, QStringLiteral("typePill")), QStringLiteral("Type: Century"));
        QCOMPARE(textOf(card, QStringLiteral("addGamePill")), QStringLiteral("+ Game (1)"));
        QCOMPARE(textOf(card, QStringLiteral("timerDisplay")), QStringLiteral("00:00"));
        QCOMPARE(textOf(card, QStringLiteral("inventoryButton")), QStringLiteral("Inventory (Ctrl+P)"));
        QCOMPARE(textOf(card, QStringLiteral("membersButton")), QStringLiteral("Members (Ctrl+M)"));
        QCOMPARE(textOf(card, QStringLiteral("stopButton")), QStringLiteral("STOP GAME (F2)"));
        QVERIFY(card->findChild<QWidget *>(QStringLiteral("canteenChip"))->isHidden());
        QVERIFY(card->findChild<QWidget *>(QStringLiteral("memberChip"))->isHidden());
        QVERIFY(card->findChild<QWidget *>(QStringLiteral("liveBadge"))->isVisible());

        // The row is stored at the start with the status "unpaid" already set, so a running game
        // is told from a finished one by its missing end time and not by its status.
        const GameModel started = storedGame(*card->currentGameId());
        QCOMPARE(started.pricePerMinute(), 600.0);
        QCOMPARE(started.playerMode(), QStringLiteral("Double"));
        QCOMPARE(started.status(), QStringLiteral("unpaid"));
        QVERIFY(!started.endTime());
        // The session is saved under the table's key as soon as the game starts, which is what a
        // restart reads back.
        QVERIFY(Preferences::instance().getString(GameProvider::sessionKey(table.id().value())));

        // A second game through "+ Game (": Frame, Single.
        Clock::set(Clock::now().addSecs(600));
        click(card, QStringLiteral("addGamePill"));
        AddGameDialog *add = nullptr;
        // The dialog opens through the event loop, so the lookup is repeated until it finds one.
        // The extra parentheses mark the assignment inside the condition as intended.
        QTRY_VERIFY((add = shownDialog<AddGameDialog>()));
        click(add, QStringLiteral("addGameButton")); // nothing chosen yet: stays open
        QVERIFY(add->isVisible());
        clickRule(add->ruleSelector(), 1);
        saveShot(window.get(), QStringLiteral("monitoring/dialog_add_game.png"));
        click(add, QStringLiteral("addGameButton"));
        // The second game adds its Single price to the session: 600 + 200 = 800.
        QTRY_COMPARE(textOf(card, QStringLiteral("costChip")), QStringLiteral("Cost: 800"));
        QCOMPARE(textOf(card, QStringLiteral("addGamePill")), QStringLiteral("+ Game (2)"));
        QCOMPARE(textOf(card, QStringLiteral("rateChip")), QStringLiteral("Rate: PKR 600.0")); // the first game's
        // Entry 1 is the second game. It is Single although the card plays Double, so the dialog's
        // mode does not follow the card's.
        QCOMPARE(bed->games->getSessionBreakdown(table.id().value()).at(1).value(QStringLiteral("mode")).toString(),
                 QStringLiteral("Single"));

        // Canteen items twice: both stay on the bill, stock falls at once.
        for (int round = 0; round < 2; ++round) {
            click(card, QStringLiteral("inventoryButton"));
            InventoryDialog *inventory = nullptr;
            QTRY_VERIFY((inventory = shownDialog<InventoryDialog>()));
            // Two colas in the first round and one in the second, so that the two bill lines can
            // be told apart by quantity.
            const int taps = round == 0 ? 2 : 1;
            for (int i = 0; i < taps; ++i)
                click(inventory, QStringLiteral("plus_%1").arg(cola.id().value()));
            click(inventory, QStringLiteral("addToBillButton"));
            // Waits until the dialog is gone, otherwise the next round could find this one instead
            // of its own.
            QTRY_VERIFY(!shownDialog<InventoryDialog>());
        }
        QTRY_COMPARE(card->canteenItems().size(), 2);
        // Stock falls while the game still runs: 10 - 2 - 1 = 7.
        QCOMPARE(bed->products->getById(cola.id().value())->quantity(), 7);
        // The count is of bill lines, not of pieces: three colas at 50 make 150, but in 2 items.
        QCOMPARE(textOf(card, QStringLiteral("canteenChip")), QStringLiteral("Canteen: PKR 150 (2 items)"));
        QCOMPARE(textOf(card, QStringLiteral("inventoryButton")), QStringLiteral("Inventory (2)"));

        click(card, QStringLiteral("membersButton"));
        MembersDialog *members = nullptr;
        QTRY_VERIFY((members = shownDialog<MembersDialog>()));
        members->choose(ali.id().value());
        click(members, QStringLiteral("assignButton"));
        // Waits for the member to reach the card before reading the texts. The chip shows the full
        // name, the button only the first name.
        QTRY_VERIFY(card->selectedMember());
        QCOMPARE(textOf(card, QStringLiteral("memberChip")), QStringLiteral("Ali Raza"));
        QCOMPARE(textOf(card, QStringLiteral("membersButton")), QStringLiteral("Ali"));

        // Read before the stop, because the expected log line and the later lookups need the id of
        // a game the card will no longer be running.
        const qint64 gameId = *card->currentGameId();
        // 600 + 900 seconds after 21:05:00 gives the end time 21:30:00.
        Clock::set(Clock::now().addSecs(900));
        // The id is known by now, so the whole line is matched exactly. The total is 600 for the
        // first game, 200 for the second and 150 for the canteen: 950.
        QTest::ignoreMessage(QtDebugMsg,
                             qPrintable(QStringLiteral("[GAME STOP] Table=%1 localId=%2 endTime=2025-03-07 21:30:00 "
                                                       "totalPrice=950")
                                            .arg(table.id().value())
                                            .arg(gameId)));
        click(card, QStringLiteral("stopButton"));
        QVERIFY(!card->isRunning());
        QVERIFY(card->canteenItems().isEmpty());
        QVERIFY(!card->selectedMember());

        const GameModel ended = storedGame(gameId);
        QCOMPARE(ended.endTime(), std::optional<QString>(QStringLiteral("2025-03-07 21:30:00")));
        // The stored row of the first game carries the total of the whole session, including the
        // added game and the canteen.
        QCOMPARE(ended.totalPrice(), std::optional<double>(950));
        QCOMPARE(ended.status(), QStringLiteral("unpaid"));
        QCOMPARE(ended.memberIdsList(), QList<qint64>({ali.id().value()}));
        // The two rounds stay separate lines even though the product is the same: 2 × 50 = 100 in
        // the first, one more cola in the second.
        const QList<GameProduct> lines = ended.productsList();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0).quantity(), 2);
        QCOMPARE(lines.at(0).totalCost(), 100.0);
        QCOMPARE(lines.at(1).productId(), cola.id().value());
        // A successful stop empties the provider's session and removes the saved key, so a restart
        // would find nothing to resume for this table.
        QCOMPARE(bed->games->getGameCount(table.id().value()), 0);
        QVERIFY(!Preferences::instance().getString(GameProvider::sessionKey(table.id().value())));
        const QList<GameModel> unpaid = bed->games->unpaidGames();
        QVERIFY(std::any_of(unpaid.begin(), unpaid.end(),
                            [&](const GameModel &g) { return g.id() == gameId && g.totalPrice() == 950; }));
        QTRY_VERIFY(card->findChild<QWidget *>(QStringLiteral("liveBadge"))->isHidden());
    }

    // The rows sit on the edges of the format: hours appear from 3600 seconds on, and they grow to
    // three digits at 100 hours instead of wrapping round.
    void clockIsWorkedOutFromTheClock_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("shown");
        QTest::newRow("start") << qint64(0) << "00:00";
        QTest::newRow("59:59") << qint64(3599) << "59:59";
        QTest::newRow("an hour") << qint64(3600) << "01:00:00";
        QTest::newRow("hours") << qint64(2 * 3600 + 5 * 60 + 7) << "02:05:07";
        QTest::newRow("100 hours") << qint64(100 * 3600) << "100:00:00";
    }
    void clockIsWorkedOutFromTheClock()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, shown);
        bed->addRule(QStringLiteral("Frame"), 200);
        TableCard *card = makeCard();
        card->startGame();
        // One tick, however long since the last: the clock never counts.
        advanceTo(card, seconds);
        QCOMPARE(textOf(card, QStringLiteral("timerDisplay")), shown);
    }

    void alertAtTheLimitAndEveryTenSecondsAfter()
    {
        bed->addRule(QStringLiteral("Frame"), 200);
        TableCard *card = makeCard();
        card->startGame();
        // One second before the limit nothing may happen, so the limit is reached at exactly 1500
        // seconds and not earlier.
        advanceTo(card, 25 * 60 - 1);
        QVERIFY(!card->timeLimitReached());
        QCOMPARE(bed->beeps, 0);

        advanceTo(card, 25 * 60);
        QVERIFY(card->timeLimitReached());
        QCOMPARE(bed->beeps, 1);
        // Remembers the blink phase at the limit. Nine more ticks flip it nine times, an odd
        // number, so it must end up opposite.
        const bool phase = card->blinkOn();
        for (int s = 1; s <= 9; ++s)
            advanceTo(card, 25 * 60 + s);
        QCOMPARE(bed->beeps, 1);
        QCOMPARE(card->blinkOn(), !phase); // flipped on each of nine ticks
        advanceTo(card, 25 * 60 + 10);
        QCOMPARE(bed->beeps, 2);
        advanceTo(card, 25 * 60 + 20);
        QCOMPARE(bed->beeps, 3);
        // A tick that lands late still gives the beep of its ten seconds, once.
        advanceTo(card, 25 * 60 + 31);
        advanceTo(card, 25 * 60 + 32);
        QCOMPARE(bed->beeps, 4);

        // The clock still stands past the limit here, so only the stop can be what keeps the next
        // tick from beeping.
        card->stopGame();
        QVERIFY(!card->timeLimitReached());
        emit SecondTicker::instance().tick(); // as the timer would, after moving Clock
        QCOMPARE(bed->beeps, 4);
    }

    // Zero minutes and no value at all both mean that the table has no limit.
    void noLimitWithoutDefaultMinutes_data()
    {
        QTest::addColumn<std::optional<int>>("minutes");
        QTest::newRow("0") << std::optional<int>(0);
        QTest::newRow("absent") << std::optional<int>();
    }
    void noLimitWithoutDefaultMinutes()
    {
        QFETCH(std::optional<int>, minutes);
        // Replaces the table from init() before the card is built, since makeCard() hands the card
        // whatever table holds at that moment.
        table = bed->addTable(QStringLiteral("Table 09"), minutes);
        bed->addRule(QStringLiteral("Frame"), 200);
        TableCard *card = makeCard();
        card->startGame();
        for (qint64 s : {qint64(25 * 60), qint64(60 * 60), qint64(10 * 3600)})
            advanceTo(card, s);
        QVERIFY(!card->timeLimitReached());
        QCOMPARE(bed->beeps, 0);
    }

    void onlyRunningCardsHoldTheTick()
    {
        bed->addRule(QStringLiteral("Frame"), 200);
        // The ticker is shared by the whole process, so the test counts from the number found here
        // instead of assuming zero.
        const int before = SecondTicker::instance().subscribers();
        TableCard *card = makeCard();
        QCOMPARE(SecondTicker::instance().subscribers(), before);
        card->startGame();
        QCOMPARE(SecondTicker::instance().subscribers(), before + 1);
        QVERIFY(SecondTicker::instance().isRunning());
        card->stopGame();
        QCOMPARE(SecondTicker::instance().subscribers(), before);
        card->startGame();
        window.reset(); // a card going away lets go of the tick
        QCOMPARE(SecondTicker::instance().subscribers(), before);
    }

    // A restart in the middle: the saved session (two games) wins over the
    // one-game session a restored game would start.
    void restartRestoresTheRunningCard_data()
    {
        QTest::addColumn<bool>("sessionSaved");
        QTest::newRow("saved session") << true;
        QTest::newRow("no saved session") << false;
    }
    void restartRestoresTheRunningCard()
    {
        QFETCH(bool, sessionSaved);
        const PriceListModel rule = bed->addRule(QStringLiteral("Century"), 300);
        TableCard *card = makeCard();
        card->selectMode(PlayerMode::double_);
        card->startGame();
        const QDateTime startedAt = *card->startedAt();
        const qint64 gameId = *card->currentGameId();
        Clock::set(Clock::now().addSecs(300));
        // Added straight through the provider, without the dialog: the second game joins the
        // session at 200 while the card's own game is Double Century at 600.
        bed->games->addGame(table.id().value(), QStringLiteral("Frame"), 200, QStringLiteral("Single"));
        // Without the saved session only the stored running game is left to restore from, so the
        // added game is lost: the card shows 600 and one game instead of 800 and two.
        if (!sessionSaved)
            Preferences::instance().remove(GameProvider::sessionKey(table.id().value()));

        // Plays the restart in order: the card goes before the providers it uses, then new
        // providers load games and tables, and only then is a new card built on them.
        window.reset();
        bed->dropProviders();
        bed->makeProviders();
        QCoro::waitFor(bed->games->loadGames());
        QCoro::waitFor(bed->tables->loadTables());
        // 754 seconds are 12 minutes and 34 seconds. The timer must show 12:34, which proves that
        // the restored card counts from the stored start and not from the moment of the restore.
        Clock::set(startedAt.addSecs(754));
        card = makeCard();
        QTRY_VERIFY(card->isRunning());
        QCOMPARE(*card->startedAt(), startedAt);
        QCOMPARE(card->currentGameId(), std::optional<qint64>(gameId));
        QCOMPARE(card->modeLabel(), QStringLiteral("Double"));
        QCOMPARE(card->rate(), 600.0);
        QCOMPARE(card->gameType(), rule.gameType());
        QCOMPARE(textOf(card, QStringLiteral("timerDisplay")), QStringLiteral("12:34"));
        QCOMPARE(textOf(card, QStringLiteral("costChip")),
                 sessionSaved ? QStringLiteral("Cost: 800") : QStringLiteral("Cost: 600"));
        QCOMPARE(textOf(card, QStringLiteral("addGamePill")),
                 sessionSaved ? QStringLiteral("+ Game (2)") : QStringLiteral("+ Game (1)"));
        // Not restored: canteen, member, the limit.
        QVERIFY(card->canteenItems().isEmpty());
        QVERIFY(!card->selectedMember());
    }

    // The card rebuilt in the same run (the window crossing the desktop width)
    // keeps what the bill holds that the database does not yet.
    void rebuiltCardKeepsAttachedItems()
    {
        bed->addRule(QStringLiteral("Frame"), 200);
        const ProductModel cola = bed->addProduct(QStringLiteral("Cola"), 50, 10);
        const MemberModel ali = bed->addMember(QStringLiteral("Ali Raza"), QStringLiteral("3001234567"));
        TableCardMemory memory;
        TableCard *card = makeCard(&memory);
        card->startGame();
        card->attachCanteenItems({{cola, 2}});
        card->attachMember(ali);
        // The first card is deleted before this one is built, and both are given the same memory
        // object, which carries the items and the member across.
        card = makeCard(&memory);
        QTRY_VERIFY(card->isRunning());
        QCOMPARE(card->canteenItems().size(), 1);
        QCOMPARE(card->selectedMember()->id(), ali.id());
        card->stopGame();
        // The restored items are billed too: 200 for the Single game plus 2 × 50 for the colas
        // makes 300.
        QCOMPARE(bed->games->unpaidGames().first().totalPrice(), std::optional<double>(300));
    }

    void keyboardTriggersDriveTheCard()
    {
        bed->addRule(QStringLiteral("Frame"), 200);
        const MemberModel ali = bed->addMember(QStringLiteral("Ali Raza"), QStringLiteral("3001234567"));
        // The member list is loaded first, because the trigger below names the member only by id.
        QCoro::waitFor(bed->members->loadMembers(true));
        TableCard *card = makeCard();
        const qint64 id = table.id().value();

        // A shortcut leaves a request in the provider and the card acts on it, so the card has to
        // exist before the trigger is set.
        bed->games->triggerStartFromShortcut(id);
        QVERIFY(!bed->games->startTrigger()); // taken at once
        QTRY_VERIFY(card->isRunning());

        bed->games->assignMemberToGame(id, ali.id().value());
        bed->games->triggerAssignMember(id, ali.id().value());
        QTRY_VERIFY(card->selectedMember());
        // The request is cleared once it is handled, so it cannot assign the member a second time.
        QVERIFY(!bed->games->assignMemberTableId());
    }

    void selectionOutlinesTheCard()
    {
        bed->addRule(QStringLiteral("Frame"), 200);
        TableCard *card = makeCard();
        // The card is 380 wide, so this clicks at (190, 30).
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, 30));
        QCOMPARE(bed->games->selectedTableId(), table.id());
        QVERIFY(card->isSelected());
        // Cleared in the provider and not on the card: the outline follows the provider's
        // selection in both directions.
        bed->games->clearSelectedTable();
        QVERIFY(!card->isSelected());
    }

    void sessionGamesDialogListsTheSession()
    {
        bed->addRule(QStringLiteral("Frame"), 200);
        TableCard *card = makeCard();
        card->selectMode(PlayerMode::double_);
        card->startGame();
        click(card, QStringLiteral("sessionGamesPill"));
        SessionHistoryDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog<SessionHistoryDialog>()));
        QCOMPARE(textOf(dialog, QStringLiteral("gameTitle")), QStringLiteral("Frame (Double)"));
        QCOMPARE(textOf(dialog, QStringLiteral("gameCost")), QStringLiteral("PKR 400"));
        // The game is still running, so the dialog shows "--" in place of an end time. The cost of
        // 400 is the Double price, 2 × 200.
        QCOMPARE(textOf(dialog, QStringLiteral("gameTimes")), QStringLiteral("2025-03-07 21:05:00  →  --"));
        QCOMPARE(textOf(dialog, QStringLiteral("sessionTotal")), QStringLiteral("Total: PKR 400"));
        saveShot(window.get(), QStringLiteral("monitoring/dialog_session_games.png"));
        dialog->reject();
        QTRY_VERIFY(!shownDialog<SessionHistoryDialog>());
    }

    // The audio stack loads with the first beep, not with the program; a sound
    // that cannot play is only logged.
    void soundThatCannotPlayIsOnlyLogged()
    {
        // Asks the kernel which libraries are mapped into this process. This needs Linux's /proc;
        // where the file cannot be opened the answer is false.
        const auto multimediaLoaded = [] {
            QFile maps(QStringLiteral("/proc/self/maps"));
            return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Multimedia");
        };
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Sound error: ")));
        MediaAlertSound sound(QUrl(QStringLiteral("qrc:/assets/no-such-beep.mp3")), nullptr);
        // Creating the sound must not load the library yet. This holds only while nothing earlier
        // in the same process has loaded it.
        QVERIFY(!multimediaLoaded());
        sound.play();
        QVERIFY(multimediaLoaded());
        // The error is reported some time after play() returns, hence the wait of up to eight
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!sound.lastError().isEmpty(), 8000);
        // The error has to be about the missing file. One that mentions the sound module would
        // mean that the audio part never got as far as trying it.
        QVERIFY2(!sound.lastError().contains(QStringLiteral("sound module")), qPrintable(sound.lastError()));
        sound.play(); // and again, without harm
    }

    // A start the store refused runs no clock: nothing would be billed behind it.
    void aStartNotStoredRunsNoClock()
    {
        bed->addRule(QStringLiteral("Frame"), 200);
        TableCard *card = makeCard();
        QSqlDatabase db = DatabaseHelper::instance().database();
        // The trigger makes SQLite abort every insert into games, so the start fails in the
        // database itself and the whole path above it is exercised.
        QSqlQuery(db).exec(QStringLiteral(
            "CREATE TRIGGER refuse_start BEFORE INSERT ON games BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        card->startGame();
        QVERIFY(!card->isRunning());
        // A refused start must leave no trace: no game id, no session in the provider, no saved
        // key, and the idle view still on screen with a message.
        QVERIFY(!card->currentGameId());
        QCOMPARE(bed->games->getGameCount(table.id().value()), 0);
        QVERIFY(!Preferences::instance().contains(GameProvider::sessionKey(table.id().value())));
        QVERIFY(Toast::currentText().startsWith(QStringLiteral("Game not started: ")));
        QVERIFY(card->findChild<QWidget *>(QStringLiteral("idleContent"))->isVisible());

        // With the trigger gone the same card starts normally, so the failure has not left it
        // stuck. The count of 1 shows that the failed attempt was not added to the session.
        QSqlQuery(db).exec(QStringLiteral("DROP TRIGGER refuse_start"));
        card->startGame();
        QVERIFY(card->isRunning());
        QCOMPARE(bed->games->getGameCount(table.id().value()), 1);
    }

    // A stop the store refused leaves the game running with its bill and says
    // so; the next stop bills it.
    void aStopNotStoredLeavesTheGameRunning()
    {
        bed->addRule(QStringLiteral("Frame"), 200);
        const ProductModel cola = bed->addProduct(QStringLiteral("Cola"), 50, 10);
        TableCard *card = makeCard();
        card->startGame();
        card->attachCanteenItems({{cola, 2}});
        const qint64 gameId = *card->currentGameId();
        QSqlDatabase db = DatabaseHelper::instance().database();
        // Created after the start on purpose: starting inserts a row and stopping updates it, so
        // only the stop is refused.
        QSqlQuery(db).exec(QStringLiteral(
            "CREATE TRIGGER refuse_stop BEFORE UPDATE ON games BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
        card->stopGame();
        QVERIFY(card->isRunning());
        QCOMPARE(card->currentGameId(), std::optional<qint64>(gameId));
        QCOMPARE(card->canteenItems().size(), 1);
        QCOMPARE(bed->games->getGameCount(table.id().value()), 1);
        QVERIFY(Toast::currentText().startsWith(QStringLiteral("Game not stopped: ")));
        QVERIFY(!storedGame(gameId).endTime());

        QSqlQuery(db).exec(QStringLiteral("DROP TRIGGER refuse_stop"));
        card->stopGame();
        QVERIFY(!card->isRunning());
        // The bill survived the refused stop: 200 for the game plus 2 × 50 for the colas.
        QCOMPARE(storedGame(gameId).totalPrice(), std::optional<double>(300));
        QCOMPARE(bed->games->getGameCount(table.id().value()), 0);
    }

    // A stop asks the service for the games once, not once per reload.
    void aStopPullsTheGamesOnce()
    {
        bed->addRule(QStringLiteral("Frame"), 200);
        TableCard *card = makeCard();
        card->startGame();
        // The answer is registered before the service counts as online, so that the first request
        // already finds it.
        bed->fake->on("GET", ApiConstants::allGames, FakeResponse::json(200, {{QStringLiteral("data"), QJsonArray{}}}));
        ConnectivityService::instance().setOverrideForTesting(true);
        // Cleared after going online and just before the stop, so that only requests made from
        // here on are counted.
        bed->fake->clearRequests();
        card->stopGame();
        QVERIFY(!card->isRunning());
        QTRY_VERIFY(!bed->games->isLoading());
        // A second request that never comes cannot be waited for, so the test allows a fixed time
        // in which it would appear.
        QTest::qWait(200); // time for a second pull to show
        qsizetype pulls = 0;
        for (const FakeRequest &request : bed->fake->requests())
            pulls += request.method == "GET" && request.path.startsWith(ApiConstants::allGames) ? 1 : 0;
        QCOMPARE(pulls, qsizetype(1));
        // Connectivity is shared by the whole process, so later tests must find it offline again.
        ConnectivityService::instance().setOverrideForTesting(false);
    }

    // A card whose game was stopped elsewhere follows the store: it goes idle,
    // and its own stop can no longer write the game again.
    void aCardFollowsItsStoredGame()
    {
        bed->addRule(QStringLiteral("Frame"), 200);
        const ProductModel cola = bed->addProduct(QStringLiteral("Cola"), 50, 10);
        TableCard *card = makeCard();
        card->startGame();
        const qint64 gameId = *card->currentGameId();
        card->attachCanteenItems({{cola, 1}});
        // Ends the game through the provider, behind the card's back, with empty lists and a total
        // of 200, while the card still holds one cola.
        bed->games->endGame(GameProvider::formatTime(Clock::now()), gameId, QStringLiteral("[]"), QStringLiteral("[]"),
                            200);
        QVERIFY(!bed->games->error());
        QTRY_VERIFY(!card->isRunning());
        QVERIFY(!card->findChild<QWidget *>(QStringLiteral("liveBadge"))->isVisible());
        card->stopGame(); // nothing left to stop
        // Had the card written its own bill, the total would be 200 + 50 = 250. It stays at 200,
        // so the second stop stored nothing.
        QCOMPARE(storedGame(gameId).totalPrice(), std::optional<double>(200));
    }
};

// Provides main() with a QApplication, which the widgets need. The .moc include below is required
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestTableCard)
#include "tst_table_card.moc"
