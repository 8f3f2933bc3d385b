/*
 * Drives the unpaid games panel inside a real window and checks both what it shows and what a
 * settlement leaves in the store. init() gives each test a new bed with two tables; a test then
 * adds games with addGame(), shows the panel with showPanel(), and clicks its widgets or runs
 * settle(). After a merge or a payment, stored() reads a game back from the lists the bed holds,
 * so checks go past the widgets. Log messages are gathered in g_log, which lets a test check that
 * a settlement step ran, was skipped or came after another. The panel is built on the bed's
 * providers, so the window has to go before the bed.
 */
#include "MonitoringTestBed.h"

#include "fixtures/Screenshot.h"
#include "screens/monitoring/MonitoringScreen.h"
#include "widgets/Toast.h"
#include "screens/monitoring/ConfirmAmountDialog.h"
#include "screens/monitoring/SessionReceiptDialog.h"
#include "screens/monitoring/TicketDetailsDialog.h"
#include "screens/monitoring/UnpaidGamesPanel.h"
#include "screens/monitoring/model/UnpaidTickets.h"
#include "services/printing/ReceiptFormat.h"
#include "widgets/CheckboxCustom.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Shared by the whole process and filled by captureLog(). init() empties it, so a test finds its
// own lines and not those of the test before.
QStringList g_log;
// Null until initTestCase() installs captureLog(), which is why the handler checks it before
// forwarding.
QtMessageHandler g_previous = nullptr;
void captureLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Stores the bare text without type or context, so tests can match whole messages with
    // contains() and compare positions with indexOf().
    g_log << message;
    // Passing the message on keeps it in the normal test output as well as in g_log.
    if (g_previous)
        g_previous(type, context, message);
}

// Turns the end of a coroutine into a flag that a test can poll with QTRY_VERIFY, since a test
// slot cannot co_await. The shared pointer is taken by value and lives in the coroutine frame, so
// the flag can still be written after a test has returned early.
QCoro::Task<> keepDone(QCoro::Task<> task, std::shared_ptr<bool> done)
{
    // The flag is set after this resumes, so it stays false while the task waits on a dialog, and
    // also if the task ends in an exception.
    co_await std::move(task);
    *done = true;
}

// Gives an empty string for a null root or a missing label, so a wrong object name shows up as a
// failed comparison with the expected text instead of a crash.
QString labelText(QWidget *root, const QString &name)
{
    auto *label = root ? root->findChild<QLabel *>(name) : nullptr;
    return label ? label->text() : QString();
}

// For names that several labels share, such as the member lines of a ticket. Unlike labelText(),
// it needs a root that is not null.
QStringList labelTexts(QWidget *root, const QString &name)
{
    QStringList out;
    for (QLabel *label : root->findChildren<QLabel *>(name))
        out << label->text();
    return out;
}

} // namespace

class TestUnpaidGamesPanel : public QObject
{
    Q_OBJECT

    std::unique_ptr<MonitoringTestBed> bed;
    // Owns the panel through the Qt parent chain. It is declared after the bed, so by default it
    // would be destroyed first too.
    std::unique_ptr<QWidget> window;
    // A QPointer turns null when the window deletes the panel. In screenshots() it is also null
    // when the screen has no panel at that width.
    QPointer<UnpaidGamesPanel> panel;
    // The tables are added anew in init(), so tests take ids from these models and do not write
    // them as numbers.
    TableModel t1;
    TableModel t2;

    // The defaults describe a finished one-hour Snooker game from 19:00 to 20:00, so a test names
    // just what matters to it. Designated initializers must follow the order of these fields. A
    // running game is written with both total and end set to nullopt.
    struct GameRow
    {
        qint64 tableId = 0;
        std::optional<double> total;
        QString start = u"2025-03-07 19:00:00"_s;
        std::optional<QString> end = u"2025-03-07 20:00:00"_s;
        QList<qint64> members;
        QList<GameProduct> products;
        std::optional<qint64> ticketId;
        QString type = u"Snooker"_s;
        QString mode = u"Single"_s;
    };

    // Stores a game and returns the stored model, whose id the tests use later. Order of calls
    // matters: the panel lists the newest game first, so the last game added ends up in card 0.
    GameModel addGame(const GameRow &row)
    {
        GameModel::Fields f;
        f.tableId = row.tableId;
        f.snookerClubId = 7;
        f.gameType = row.type;
        f.playerMode = row.mode;
        f.startTime = row.start;
        f.endTime = row.end;
        f.totalPrice = row.total;
        // Members and products go into the record in encoded form, so the panel has to decode them
        // just as it would for games stored elsewhere.
        f.memberIdsRaw = GameModel::encodeMemberIds(row.members);
        f.productsRaw = GameModel::encodeProducts(row.products);
        f.ticketId = row.ticketId;
        auto stored = bed->games->createGame(GameModel(f));
        // QVERIFY cannot be used in a function that returns a value, so a failed insert ends the
        // run here.
        if (!stored)
            qFatal("game not stored");
        // Refreshes the unpaid list after the insert, so the game is there when showPanel() builds
        // the panel.
        bed->games->loadUnpaidGames();
        return *stored;
    }

    // Copies name and cost at the moment of the call, which is what lets later tests reprice or
    // remove a product without touching games already stored. Two colas at 50 give a unitCost of
    // 50 and a totalCost of 100.
    static GameProduct line(const ProductModel &product, int quantity)
    {
        return GameProduct({.productId = *product.id(),
                            .name = product.name(),
                            .quantity = quantity,
                            .unitCost = product.cost(),
                            .totalCost = product.cost() * quantity});
    }

    // Call it after the games are added. It must return void, because QVERIFY leaves the function
    // with a bare return.
    void showPanel(QSize size = {360, 800})
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        window->setStyleSheet(u"background: #0D1321;"_s);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        panel = new UnpaidGamesPanel(bed->providers(), nullptr, window.get());
        layout->addWidget(panel);
        window->show();
        // The tests check isVisible() and send mouse clicks, and both need a window that is really
        // on screen and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    // Searches the unpaid games before the full list, so the unpaid copy wins if an id is in both.
    // An id found in neither ends the run.
    GameModel stored(qint64 id) const
    {
        // The unpaid list is reloaded on every merge; the full list only after a payment.
        for (const GameModel &g : bed->games->unpaidGames() + bed->games->games())
            if (g.id() == id)
                return g;
        qFatal("game %lld not found", id);
    }

    // Answers the confirm dialog and closes the receipt; the settlement runs to its end.
    void settle(int index, const std::function<void(ConfirmAmountDialog *)> &answer, bool expectReceipt = true)
    {
        auto done = std::make_shared<bool>(false);
        // The settlement runs up to its first wait and then hands control back here; the rest of
        // it proceeds while the QTRY macros below spin the event loop.
        keepDone(panel->settle(index), done);
        ConfirmAmountDialog *dialog = nullptr;
        // QTRY_VERIFY evaluates its expression again on each poll, so the assignment inside it
        // picks up the dialog as soon as it is shown.
        QTRY_VERIFY((dialog = shownDialog<ConfirmAmountDialog>()) != nullptr);
        answer(dialog);
        // A cancelled settlement shows no receipt; waiting for one would time out, so such callers
        // pass false.
        if (expectReceipt) {
            SessionReceiptDialog *receipt = nullptr;
            QTRY_VERIFY((receipt = shownDialog<SessionReceiptDialog>()) != nullptr);
            // The settlement waits on the receipt too, so it has to be closed before the flag can
            // turn true.
            QTest::mouseClick(receipt->closeActionButton(), Qt::LeftButton);
        }
        // Past this point the store, the toast and lastReceipt() can be checked without racing the
        // coroutine.
        QTRY_VERIFY(*done);
    }

private slots:
    void initTestCase()
    {
        prepareApplication();
        // Installed once for the whole run, with the earlier handler kept so that captureLog() can
        // forward to it.
        g_previous = qInstallMessageHandler(captureLog);
    }

    void init()
    {
        g_log.clear();
        // The toast is reached through static calls, so one left over from another test could
        // answer for the message a test expects.
        Toast::dismiss();
        bed = std::make_unique<MonitoringTestBed>();
        t1 = bed->addTable(u"Table 01"_s);
        t2 = bed->addTable(u"Table 02"_s);
    }

    // The window goes first because its panel uses the bed's providers; destroying the bed before
    // it would leave the panel holding dead objects.
    void cleanup()
    {
        Toast::dismiss();
        window.reset();
        bed.reset();
    }

    void groupsByTicketInOrderOfFirstGame()
    {
        // Sets nothing but id and ticket, the two values the expected grouping depends on.
        auto game = [](qint64 id, std::optional<qint64> ticket) {
            GameModel::Fields f;
            f.id = id;
            f.ticketId = ticket;
            return GameModel(f);
        };
        // Newest first, as the provider lists them; ticket 5 must not swallow game 5.
        const QList<GameModel> games{game(9, 1000), game(8, std::nullopt), game(7, 1000),
                                     game(6, 2000), game(5, std::nullopt), game(4, 5)};
        // Games 9 and 7 share ticket 1000 and form one group at the place of 9, although 8 lies
        // between them. Games 8 and 5 have no ticket and stand alone. Game 4 carries ticket 5,
        // which must not be mixed up with the game whose id is 5.
        const auto groups = unpaidTickets::group(games);
        QList<QList<qint64>> ids;
        for (const auto &g : groups)
            ids << unpaidTickets::gameIds(g);
        QCOMPARE(ids, (QList<QList<qint64>>{{9, 7}, {8}, {6}, {5}, {4}}));
    }

    void emptyListSaysSo()
    {
        showPanel();
        QVERIFY(panel->findChild<QLabel *>(u"noUnpaidGames"_s)->isVisible());
        // With no games there is nothing to select, so merging has to be off from the start.
        QVERIFY(!panel->mergeButton()->isEnabled());
    }

    void cardShowsTicketAmountMembersItemsAndTimes()
    {
        const MemberModel ali = bed->addMember(u"Ali Raza"_s, u"03001234567"_s);
        const ProductModel cola = bed->addProduct(u"Cola"_s, 50, 20);
        const qint64 ticket = 1741363200000;
        // Added first, so this is the older game of the ticket and comes second in the group.
        addGame({.tableId = *t2.id(),
                 .total = 300,
                 .start = u"2025-03-07 19:05:00"_s,
                 .end = u"2025-03-07 20:10:00"_s,
                 .members = {*ali.id()},
                 .products = {line(cola, 2)},
                 .ticketId = ticket});
        // The newest game leads the group: its table and its default times, 19:00 to 20:00, are
        // what the card is expected to show.
        addGame({.tableId = *t1.id(),
                 .total = 500.5,
                 .members = {*ali.id(), 99},
                 .products = {line(cola, 1)},
                 .ticketId = ticket});
        showPanel();
        QCOMPARE(panel->groups().size(), 1);
        QWidget *card = panel->groupCard(0);
        QCOMPARE(labelText(card, u"ticketLabel"_s), u"🎫 Ticket #1741363200000"_s);
        // The newest game comes first, so the card is named after its table.
        QCOMPARE(labelText(card, u"groupTable"_s), u"Table 01"_s);
        // The sum of both games: 300 + 500.5.
        QCOMPARE(labelText(card, u"groupAmount"_s), u"PKR 800.5"_s);
        // Members are counted per game, not per person: one in the first game and two in the
        // second make 3. Ali counts twice, and id 99 counts although no such member was added.
        QCOMPARE(labelText(card, u"groupMembers"_s), u"👤 3 member(s)"_s);
        // Counts product lines, not pieces. The two games hold one cola line each, with quantities
        // 2 and 1, so the card says 2 and not 3.
        QCOMPARE(labelText(card, u"groupItems"_s), u"🍔 2 items"_s);
        // These are the newest game's times. A span over the whole ticket would have ended at
        // 08:10 PM.
        QCOMPARE(labelText(card, u"groupTimes"_s), u"07:00 PM → 08:00 PM"_s);
        QVERIFY(card->findChild<QPushButton *>(u"printButton"_s));
    }

    void runningGameHasNoPrintAndBlocksMerging()
    {
        addGame({.tableId = *t1.id(), .total = 400});
        // Added last, so it becomes card 0. It has neither a total nor an end, which the card
        // shows as PKR 0.0 and as dashes.
        addGame({.tableId = *t2.id(), .total = std::nullopt, .end = std::nullopt});
        showPanel();
        QCOMPARE(panel->groups().size(), 2);
        QWidget *running = panel->groupCard(0);
        QCOMPARE(labelText(running, u"groupAmount"_s), u"PKR 0.0"_s);
        QCOMPARE(labelText(running, u"groupTimes"_s), u"07:00 PM → --"_s);
        // The finished game's card in the test above has this button; a game still running must
        // not offer it.
        QVERIFY(!running->findChild<QPushButton *>(u"printButton"_s));

        QTest::mouseClick(panel->groupCard(0)->findChild<CheckboxCustom *>(), Qt::LeftButton);
        QTest::mouseClick(panel->groupCard(1)->findChild<CheckboxCustom *>(), Qt::LeftButton);
        QCOMPARE(panel->selection().size(), 2);
        QCOMPARE(labelText(panel, u"selectedCount"_s), u"2 selected"_s);
        // Two separate games are selected, which would normally be enough to merge. The running
        // one among them keeps the button off.
        QVERIFY(!panel->mergeButton()->isEnabled());
    }

    void unreadableTimeShowsItsText()
    {
        // The start is not a date, so the panel cannot format it and shows the raw text. The end
        // is still valid and must be formatted as usual.
        addGame({.tableId = *t1.id(), .total = 400, .start = u"yesterday"_s});
        showPanel();
        QCOMPARE(labelText(panel->groupCard(0), u"groupTimes"_s), u"yesterday → 08:00 PM"_s);
    }

    void mergingTwoFinishedGamesMakesOneTicket()
    {
        const GameModel a = addGame({.tableId = *t1.id(), .total = 300});
        const GameModel b = addGame({.tableId = *t2.id(), .total = 500});
        showPanel();
        QVERIFY(!panel->mergeButton()->isEnabled());
        QTest::mouseClick(panel->groupCard(0)->findChild<CheckboxCustom *>(), Qt::LeftButton);
        // One selected group is not enough; the button turns on with the second.
        QVERIFY(!panel->mergeButton()->isEnabled());
        QTest::mouseClick(panel->groupCard(1)->findChild<CheckboxCustom *>(), Qt::LeftButton);
        QVERIFY(panel->mergeButton()->isEnabled());

        QTest::mouseClick(panel->mergeButton(), Qt::LeftButton);
        QCOMPARE(panel->groups().size(), 1);
        // Neither game had a ticket, so the merge has to create one. Comparing both stored games
        // with each other avoids depending on its number.
        const auto ticket = stored(*a.id()).ticketId();
        QVERIFY(ticket);
        QCOMPARE(stored(*b.id()).ticketId(), ticket);
        QCOMPARE(Toast::currentText(), u"Ticket Created: %1"_s.arg(*ticket));
        // A merge also resets the panel: the selection is dropped, the counter hidden, the button
        // disabled and the new card left unticked. Otherwise the next merge would start with games
        // from this one.
        QVERIFY(panel->selection().isEmpty());
        QVERIFY(!panel->findChild<QLabel *>(u"selectedCount"_s)->isVisible());
        QVERIFY(!panel->mergeButton()->isEnabled());
        QCOMPARE(labelText(panel->groupCard(0), u"ticketLabel"_s), u"🎫 Ticket #%1"_s.arg(*ticket));
        QCOMPARE(labelText(panel->groupCard(0), u"groupAmount"_s), u"PKR 800.0"_s);
        QVERIFY(!panel->groupCard(0)->findChild<CheckboxCustom *>()->isChecked());
    }

    void oneTicketSelectedIsNotAMerge()
    {
        addGame({.tableId = *t1.id(), .total = 300, .ticketId = 1000});
        addGame({.tableId = *t2.id(), .total = 500, .ticketId = 1000});
        showPanel();
        QTest::mouseClick(panel->groupCard(0)->findChild<CheckboxCustom *>(), Qt::LeftButton);
        // The selection counts games, so one tick on this card selects two. Merging depends on the
        // number of groups, and here there is just one.
        QCOMPARE(panel->selection().size(), 2);
        QVERIFY(!panel->mergeButton()->isEnabled());
        // Unticking the group unselects all of its games.
        QTest::mouseClick(panel->groupCard(0)->findChild<CheckboxCustom *>(), Qt::LeftButton);
        QVERIFY(panel->selection().isEmpty());
    }

    void settlingInCashCreatesATicketFirst()
    {
        // No ticket and no members: the settlement has to create the ticket itself, and there is
        // no one whose khata could be charged.
        const GameModel game = addGame({.tableId = *t1.id(), .total = 750});
        showPanel();
        settle(0, [](ConfirmAmountDialog *dialog) {
            // Without a member the dialog starts in cash mode and khata cannot be chosen.
            QCOMPARE(dialog->mode(), LocalPaymentMode::cash);
            QVERIFY(!dialog->khataButton()->isEnabled());
            QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);
        });
        const GameModel paid = stored(*game.id());
        QCOMPARE(paid.status(), u"paid"_s);
        QCOMPARE(paid.paymentMode(), u"cash"_s);
        QVERIFY(paid.ticketId());
        QVERIFY(g_log.contains(u"⚡ CREATING TICKET ON CONFIRM"_s));
        // The logged number must be the one stored with the game, not merely some ticket.
        QVERIFY(g_log.contains(u"✅ NEW TICKET: %1"_s.arg(*paid.ticketId())));
        QVERIFY(bed->games->unpaidGames().isEmpty());
        QVERIFY(panel->busyIndicator()->isHidden());
        // Polled, unlike the checks above, so the panel may take some turns of the event loop to
        // redraw its empty list.
        QTRY_VERIFY(panel->findChild<QLabel *>(u"noUnpaidGames"_s)->isVisible());

        const SessionReceipt receipt = *panel->lastReceipt();
        QCOMPARE(receipt.chargedAmount, 750.0);
        QCOMPARE(receipt.paymentMode, ReceiptPaymentMode::cash);
        QCOMPARE(receipt.tableName, u"Table 01"_s);
        QCOMPARE(receipt.gamesCount, 1);
        QVERIFY(!receipt.member);
    }

    void khataChargesTheConfirmedAmountAndGamesKeepTheirTotals()
    {
        // Ali starts at 100, so the balance after payment tells the confirmed amount from the
        // bill: 100 + 500 is 600, while charging the full bill would give 900.
        const MemberModel ali = bed->addMember(u"Ali Raza"_s, u"03001234567"_s, 100);
        ProductModel cola = bed->addProduct(u"Cola"_s, 50, 20);
        const ProductModel chips = bed->addProduct(u"Chips"_s, 30, 20);
        const qint64 ticket = 1741363200000;
        // Id 99 comes first but belongs to no added member. The settlement must pass over it and
        // still find Ali as the one to charge.
        const GameModel a = addGame({.tableId = *t1.id(),
                                     .total = 300,
                                     .start = u"2025-03-07 18:00:00"_s,
                                     .end = u"2025-03-07 19:30:00"_s,
                                     .members = {99, *ali.id()},
                                     .products = {line(cola, 2), line(chips, 1)},
                                     .ticketId = ticket,
                                     .type = u"Pool"_s,
                                     .mode = u"Double"_s});
        const GameModel b = addGame({.tableId = *t2.id(),
                                     .total = 500,
                                     .start = u"2025-03-07 18:30:00"_s,
                                     .end = u"2025-03-07 20:15:00"_s,
                                     .members = {*ali.id()},
                                     .products = {line(cola, 3)},
                                     .ticketId = ticket});
        // A later price change does not reach a bill already run up: the receipt
        // prices canteen lines at what the games were charged.
        cola = *bed->products->editProduct(cola.copyWith({.cost = 60}));
        showPanel();

        settle(0, [](ConfirmAmountDialog *dialog) {
            QCOMPARE(dialog->mode(), LocalPaymentMode::khata);
            // The field is filled with the full bill, 300 + 500, before the test lowers it to 500.
            QCOMPARE(dialog->amountField()->text(), u"800"_s);
            dialog->amountField()->setText(u"500"_s);
            QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);
        });

        QCOMPARE(bed->members->getById(*ali.id())->currentBalance(), 600.0);
        for (qint64 id : {*a.id(), *b.id()}) {
            QCOMPARE(stored(id).status(), u"paid"_s);
            QCOMPARE(stored(id).paymentMode(), u"khata"_s);
            QCOMPARE(stored(id).ticketId(), ticket);
        }
        // The lower amount changes what Ali owes, not what the games cost: the stored totals still
        // add up to 800.
        QCOMPARE(*stored(*a.id()).totalPrice() + *stored(*b.id()).totalPrice(), 800.0);
        // The games already had a ticket, so the creating step must be skipped and the number
        // kept.
        QVERIFY(!g_log.contains(u"⚡ CREATING TICKET ON CONFIRM"_s));
        const qsizetype start = g_log.indexOf(u"💰 KHATA MODE START"_s);
        // indexOf() gives -1 for a missing line. Checking this first is what makes the comparisons
        // below prove an order.
        QVERIFY(start >= 0);
        QVERIFY(g_log.indexOf(u"👤 Adding khata to: Ali Raza"_s) > start);
        QVERIFY(g_log.indexOf(u"✅ KHATA DONE"_s) > g_log.indexOf(u"👤 Adding khata to: Ali Raza"_s));

        const SessionReceipt receipt = *panel->lastReceipt();
        QCOMPARE(receipt.chargedAmount, 500.0);
        QCOMPARE(receipt.paymentMode, ReceiptPaymentMode::khata);
        QCOMPARE(receipt.member->name(), u"Ali Raza"_s);
        QCOMPARE(receipt.gamesCount, 2);
        // The table comes from the newest game, while the times span the whole ticket: the
        // earliest start, 18:00, is from one game and the latest end, 20:15, from the other.
        QCOMPARE(receipt.tableName, u"Table 02"_s);
        QCOMPARE(receipt.startTime, QDateTime(QDate(2025, 3, 7), QTime(18, 0)));
        QCOMPARE(receipt.endTime, QDateTime(QDate(2025, 3, 7), QTime(20, 15)));
        QCOMPARE(receipt.canteenItems.size(), 2);
        QCOMPARE(receipt.canteenItems[0].product.name(), u"Cola"_s);
        // Colas from both games are joined into one line: 2 + 3 is 5, and 5 × 50 is 250. At the
        // new price of 60 it would be 300.
        QCOMPARE(receipt.canteenItems[0].quantity, 5);
        QCOMPARE(receipt.canteenItems[0].lineTotal(), 250.0);
        QCOMPARE(receipt.canteenItems[1].product.name(), u"Chips"_s);
        QCOMPARE(receipt.games.size(), 2);
        // A game's line is its play: its total less the canteen sold into it (listed apart).
        QCOMPARE(receipt.games[0].value(u"cost"_s).toDouble(), 500.0 - 3 * 50);
        // 300 less two colas (100) and one chips (30) leaves 170 for play.
        QCOMPARE(receipt.games[1].value(u"cost"_s).toDouble(), 300.0 - 2 * 50 - 30);
        QCOMPARE(receipt.games[1].value(u"type"_s).toString(), u"Pool"_s);
        QCOMPARE(receipt.games[1].value(u"mode"_s).toString(), u"Double"_s);
        QCOMPARE(receipt.games[1].value(u"start"_s).toString(), u"2025-03-07 18:00:00"_s);
    }

    // Whatever the records hold, the lines of the bill make its total: a two-game
    // Double session with canteen, merged with another table's game, a product
    // repriced since and one removed from the canteen, and a record whose total
    // left out the water sold into it (written so before stops were guarded).
    void theBillsLinesMakeItsTotal()
    {
        ProductModel cola = bed->addProduct(u"Cola"_s, 50, 20);
        const ProductModel chips = bed->addProduct(u"Chips"_s, 30, 20);
        const ProductModel water = bed->addProduct(u"Water"_s, 60, 20);
        const qint64 ticket = 1741363200000;
        // Century Double (600) then Single Red Double (400): 1000 of play, 2 colas.
        addGame({.tableId = *t1.id(),
                 .total = 1100,
                 .start = u"2025-03-07 18:00:00"_s,
                 .end = u"2025-03-07 19:30:00"_s,
                 .products = {line(cola, 2)},
                 .ticketId = ticket,
                 .type = u"Century"_s,
                 .mode = u"Double"_s});
        // 210 of play plus chips at 30 and water at 60 make the 300.
        addGame({.tableId = *t2.id(),
                 .total = 300,
                 .start = u"2025-03-07 18:30:00"_s,
                 .end = u"2025-03-07 20:15:00"_s,
                 .products = {line(chips, 1), line(water, 1)},
                 .ticketId = ticket});
        // The record whose total left out its water: total 0 with goods worth 60. Play cannot go
        // below zero, so the bill takes 0 for play and 60 for the water, which makes it 1100 + 300
        // + 60 = 1460.
        addGame({.tableId = *t2.id(),
                 .total = 0,
                 .start = u"2025-03-07 20:20:00"_s,
                 .end = u"2025-03-07 20:40:00"_s,
                 .products = {line(water, 1)},
                 .ticketId = ticket});
        cola = *bed->products->editProduct(cola.copyWith({.cost = 70}));
        // The receipt must still name and price the chips from the game's own line, since the
        // canteen no longer has them.
        QVERIFY(QCoro::waitFor(bed->products->removeProduct(chips)));
        showPanel();

        double shownBill = 0;
        settle(0, [&shownBill](ConfirmAmountDialog *dialog) {
            // Read before the field is cleared below, so the bill offered to the user can be
            // compared with the one on the receipt.
            shownBill = dialog->amountField()->text().toDouble();
            QTest::mouseClick(dialog->cashButton(), Qt::LeftButton);
            dialog->amountField()->clear(); // the exact bill
            QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);
        });
        const SessionReceipt receipt = *panel->lastReceipt();
        double lines = 0;
        for (const QVariantMap &game : receipt.games)
            lines += game.value(u"cost"_s).toDouble();
        // The main rule of this test: play lines plus canteen equal the charged amount. The checks
        // after it pin down the actual numbers.
        QCOMPARE(lines + receipt.canteenTotal(), receipt.chargedAmount);
        QCOMPARE(receipt.chargedAmount, shownBill);
        // 1000 + 210 + 0 of play, and every good sold at its price: 100 + 30 + 60 + 60.
        QCOMPARE(receipt.chargedAmount, 1460.0);
        QCOMPARE(receipt.canteenTotal(), 250.0);
        // Cola, chips and water. The water was sold in two different games and still makes one
        // line with quantity 2.
        QCOMPARE(receipt.canteenItems.size(), 3);
        QCOMPARE(receipt.canteenItems[1].product.name(), u"Chips"_s);
        QCOMPARE(receipt.canteenItems[2].quantity, 2);
    }

    // Money adds up in paisa: three games of 0.01, 2.01 and 0.48 are a bill of 2.50,
    // shown and offered as Rs 3 where whole rupees are shown, and charged exactly.
    void aBillAddsUpToThePaisa()
    {
        const qint64 ticket = 1741363200000;
        // These values have no exact binary form, so adding them as plain doubles can land
        // slightly beside 2.5.
        for (const double total : {0.01, 2.01, 0.48})
            addGame({.tableId = *t1.id(), .total = total, .ticketId = ticket});
        showPanel();
        QString shown, offered;
        settle(0, [&](ConfirmAmountDialog *dialog) {
            shown = dialog->findChild<QLabel *>(u"systemBill"_s)->text();
            offered = dialog->amountField()->text();
            QTest::mouseClick(dialog->cashButton(), Qt::LeftButton);
            // An empty field stands for the exact bill. Leaving the offered 3 in place would
            // charge 3 and not 2.50.
            dialog->amountField()->clear(); // the exact bill
            QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);
        });
        // This is the sensitive check: a sum a hair below 2.5 would round to 2. The comparison of
        // doubles further down is fuzzy and would not notice.
        QCOMPARE(shown, u"PKR 3"_s);
        QCOMPARE(offered, u"3"_s);
        QCOMPARE(panel->lastReceipt()->chargedAmount, 2.5);
        QCOMPARE(ReceiptFormat::amount(panel->lastReceipt()->chargedAmount), u"2.50 PKR"_s);
    }

    void cashForAMemberLeavesTheKhataAlone()
    {
        const MemberModel ali = bed->addMember(u"Ali Raza"_s, u"03001234567"_s, 100);
        addGame({.tableId = *t1.id(), .total = 300, .members = {*ali.id()}});
        showPanel();
        settle(0, [](ConfirmAmountDialog *dialog) {
            // The member makes khata available, so cash has to be chosen by hand.
            QTest::mouseClick(dialog->cashButton(), Qt::LeftButton);
            QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);
        });
        QCOMPARE(bed->members->getById(*ali.id())->currentBalance(), 100.0);
        QCOMPARE(panel->lastReceipt()->paymentMode, ReceiptPaymentMode::cash);
        // The receipt still names the member, although the balance of 100 was not touched.
        QCOMPARE(panel->lastReceipt()->member->name(), u"Ali Raza"_s);
    }

    void cancellingChangesNothing()
    {
        const GameModel game = addGame({.tableId = *t1.id(), .total = 300});
        showPanel();
        settle(
            0, [](ConfirmAmountDialog *dialog) { QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton); }, false);
        QCOMPARE(stored(*game.id()).status(), u"unpaid"_s);
        // The ticket is created on confirming, so a cancelled settlement must not leave one
        // behind.
        QVERIFY(!stored(*game.id()).ticketId());
        QVERIFY(!panel->lastReceipt());
        QCOMPARE(panel->groups().size(), 1);
    }

    void aStoreFailureReportsPaymentFailedAndChargesNobody()
    {
        const MemberModel ali = bed->addMember(u"Ali Raza"_s, u"03001234567"_s, 100);
        // With a ticket already set, the settlement has none to create, so the step that fails is
        // the storing of the payment.
        const GameModel game = addGame({.tableId = *t1.id(), .total = 300, .members = {*ali.id()}, .ticketId = 42});
        showPanel();
        auto done = std::make_shared<bool>(false);
        // The settle() helper is not used here, since it waits for a receipt and the table has to
        // be renamed while the dialog is open.
        keepDone(panel->settle(0), done);
        ConfirmAmountDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog<ConfirmAmountDialog>()) != nullptr);
        // The games table goes away under the settlement: marking paid must fail.
        QSqlQuery(DatabaseHelper::instance().database()).exec(u"ALTER TABLE games RENAME TO games_gone"_s);
        QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);
        QTRY_VERIFY(*done);
        // The games and the debit are stored together: on khata, a refusal of
        // either leaves the member's khata as it was, and the message says so.
        QCOMPARE(Toast::currentText(), u"Payment failed: Ali Raza's khata was not updated"_s);
        QVERIFY(!shownDialog<SessionReceiptDialog>());
        // Just the prefix is compared; what follows is left open, as it describes the error.
        QVERIFY(std::any_of(g_log.cbegin(), g_log.cend(),
                            [](const QString &l) { return l.startsWith(u"❌ PAYMENT ERROR: "_s); }));
        QCOMPARE(bed->members->getById(*ali.id())->currentBalance(), 100.0);
        // Undoes the rename, so the store has its games table again before the game is checked.
        QSqlQuery(DatabaseHelper::instance().database()).exec(u"ALTER TABLE games_gone RENAME TO games"_s);
        QCOMPARE(stored(*game.id()).status(), u"unpaid"_s);
    }

    // A khata debit the store refused is a failed payment: no receipt says
    // "ADDED TO KHATA" for money nobody was charged.
    void aKhataDebitNotStoredShowsNoReceipt()
    {
        const MemberModel ali = bed->addMember(u"Ali Raza"_s, u"03001234567"_s, 100);
        addGame({.tableId = *t1.id(), .total = 300, .members = {*ali.id()}, .ticketId = 42});
        showPanel();
        // The trigger rejects updates to members while the games table stays writable. So the
        // debit fails and not the marking as paid, the opposite of the test above.
        QSqlQuery(DatabaseHelper::instance().database())
            .exec(
                u"CREATE TRIGGER refuse_debit BEFORE UPDATE ON members BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
        auto done = std::make_shared<bool>(false);
        keepDone(panel->settle(0), done);
        ConfirmAmountDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog<ConfirmAmountDialog>()) != nullptr);
        QCOMPARE(dialog->mode(), LocalPaymentMode::khata);
        QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);
        QTRY_VERIFY(*done);
        QVERIFY(!shownDialog<SessionReceiptDialog>());
        QVERIFY(!panel->lastReceipt());
        // The user sees the same message whichever of the two writes was refused.
        QCOMPARE(Toast::currentText(), u"Payment failed: Ali Raza's khata was not updated"_s);
        QVERIFY(!g_log.contains(u"✅ KHATA DONE"_s));
        QSqlQuery(DatabaseHelper::instance().database()).exec(u"DROP TRIGGER refuse_debit"_s);
        QCOMPARE(bed->members->getById(*ali.id())->currentBalance(), 100.0);
    }

    void tappingACardOpensItsDetails()
    {
        const MemberModel ali = bed->addMember(u"Ali Raza"_s, u"03001234567"_s);
        const ProductModel cola = bed->addProduct(u"Cola"_s, 50, 20);
        addGame({.tableId = *t1.id(),
                 .total = 400,
                 .members = {*ali.id(), 99},
                 .products = {line(cola, 2)},
                 .ticketId = 1000});
        // The running game adds nothing to the ticket total, which stays at 400, but it must still
        // be listed with its empty end and a price of 0.0.
        addGame({.tableId = *t2.id(), .total = std::nullopt, .end = std::nullopt, .ticketId = 1000});
        showPanel();
        auto *card = panel->groupCard(0);
        // The point is measured from the bottom right corner, 20 in and 10 up, so it follows the
        // card's size.
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() - 20, card->height() - 10));
        TicketDetailsDialog *details = nullptr;
        QTRY_VERIFY((details = shownDialog<TicketDetailsDialog>()) != nullptr);
        QCOMPARE(details->title(), u"Ticket Details"_s);
        // Id 99 has no member record and is listed as Unknown instead of being left out.
        QCOMPARE(labelTexts(details, u"ticketMember"_s), (QStringList{u"• Ali Raza"_s, u"• Unknown"_s}));
        QCOMPARE(labelTexts(details, u"ticketProduct"_s), QStringList{u"Cola"_s});
        QCOMPARE(labelTexts(details, u"ticketProductLine"_s), QStringList{u"Qty: 2 × 50.0 = 100.0"_s});
        QCOMPARE(labelText(details, u"ticketTotal"_s), u"PKR 400.0"_s);
        QStringList values;
        for (QLabel *l : details->findChildren<QLabel *>())
            values << l->text();
        QVERIFY(values.contains(u"-"_s)); // the running game has no end
        QVERIFY(values.contains(u"PKR 0.0"_s));
        // Closes the dialog and waits until it is gone, so it is not still open when cleanup()
        // deletes the window.
        details->reject();
        QTRY_VERIFY(!shownDialog<TicketDetailsDialog>());
    }

    void screenshots()
    {
        const MemberModel ali = bed->addMember(u"Ali Raza"_s, u"03001234567"_s, 100);
        const ProductModel cola = bed->addProduct(u"Cola"_s, 50, 20);
        addGame({.tableId = *t1.id(),
                 .total = 300,
                 .members = {*ali.id()},
                 .products = {line(cola, 2)},
                 .ticketId = 1741363200000});
        addGame({.tableId = *t2.id(), .total = 500, .ticketId = 1741363200000});
        addGame(
            {.tableId = *t2.id(), .total = 650, .start = u"2025-03-07 20:20:00"_s, .end = u"2025-03-07 21:00:00"_s});
        addGame({.tableId = *t1.id(), .total = std::nullopt, .start = u"2025-03-07 20:40:00"_s, .end = std::nullopt});

        // The factory is static and outlives the screens made here, so it is set back to an empty
        // one at the end.
        MonitoringScreen::setUnpaidPanelFactory(
            [](const MonitoringProviders &p, QWidget *column) { return new UnpaidGamesPanel(p, nullptr, column); });
        for (const QSize size : {QSize(1440, 900), QSize(800, 900)}) {
            window = std::make_unique<QWidget>();
            window->resize(size);
            auto *layout = new QVBoxLayout(window.get());
            layout->setContentsMargins(0, 0, 0, 0);
            auto *screen = new MonitoringScreen(bed->providers(), window.get());
            layout->addWidget(screen);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            QTest::qWait(200);
            const QString tag = u"%1x%2"_s.arg(size.width()).arg(size.height());
            panel = window->findChild<UnpaidGamesPanel *>();
            // The monitoring screen has the panel from a width of 1200 on: present at 1440, absent
            // at 800. The panel steps below are therefore conditional.
            QCOMPARE(panel != nullptr, size.width() >= 1200);
            if (panel) {
                QVERIFY(saveShot(window.get(), u"settlement/panel_%1.png"_s.arg(tag)));
                // Newest first, group 0 is the running game, 1 the single game of 650 and 2 the
                // ticket with two games. Picking 1 and 2 leaves out the running one, which would
                // block merging.
                panel->setGroupSelected(1, true);
                panel->setGroupSelected(2, true);
                QVERIFY(panel->mergeButton()->isEnabled());
                QTest::qWait(250); // the ticks animate in
                QVERIFY(saveShot(window.get(), u"settlement/panel_selected_%1.png"_s.arg(tag)));
                // Clears the ticks again, so the dialog shots that follow show the panel in its
                // plain state.
                panel->setGroupSelected(1, false);
                panel->setGroupSelected(2, false);
            }
            auto *dialog = new ConfirmAmountDialog(window.get(), 1299.6, true, ali);
            // The waiting task is kept in a variable while the picture is taken; rejecting the
            // dialog before deleting it lets that wait finish first.
            auto waiting = dialog->openAndWait();
            QTRY_VERIFY(dialog->isVisible());
            QTest::qWait(100);
            QVERIFY(saveShot(window.get(), u"settlement/confirm_amount_%1.png"_s.arg(tag)));
            dialog->reject();
            delete dialog;
            if (panel) {
                // Group 2 is the ticket with two games, a member and a product, the fullest of the
                // groups to show.
                auto *details = new TicketDetailsDialog(window.get(), panel->groups().at(2), bed->members.get());
                auto open = details->openAndWait();
                QTRY_VERIFY(details->isVisible());
                QTest::qWait(100);
                QVERIFY(saveShot(window.get(), u"settlement/ticket_details_%1.png"_s.arg(tag)));
                details->reject();
                delete details;
            }
            // Removes this window before the next size is built, which also turns the panel
            // pointer null.
            window.reset();
        }
        MonitoringScreen::setUnpaidPanelFactory({});
    }
};

QTEST_MAIN(TestUnpaidGamesPanel)
#include "tst_unpaid_games_panel.moc"
