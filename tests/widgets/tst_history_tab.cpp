/*
 * Checks the game history tab: grouping games into one row per ticket, filters and totals, live
 * changes, the details dialog and deletion. Games are written straight to the database through
 * store() before openTab() builds the tab on the bed's game and table providers. Later changes go
 * through those providers, and the tests watch how the open tab follows. Row numbers count from
 * the last stored game, which the tests expect at the top whatever its start time, so the order of
 * the store() calls matters. Deletions run against the bed's fake server.
 */
#include "widgets/MonitoringTestBed.h"

#include "database/dao/GameDao.h"
#include "fixtures/Screenshot.h"
#include "screens/dashboard/tabs/history/GameHistoryTab.h"
#include "screens/dashboard/tabs/history/HistoryDelegates.h"
#include "screens/dashboard/tabs/history/HistoryTicketDialog.h"
#include "widgets/AppDropdown.h"
#include "widgets/ConfirmDialog.h"
#include "widgets/Toast.h"
#include "widgets/records/RecordHeader.h"
#include "widgets/records/RecordRowDelegate.h"
#include "widgets/records/RecordTable.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The data of one game with defaults, so a test names just what matters to it: an unpaid Single
// game of Century on table 1. Only start has to be given. Without end and total the game counts as
// running. Designated initialisers must follow the order of the fields here, so moving a field
// breaks the calls.
struct G
{
    qint64 table = 1;
    QString type = u"Century"_s;
    QString mode = u"Single"_s;
    QString start;
    std::optional<QString> end;
    std::optional<double> total;
    QString status = u"unpaid"_s;
    // Games with the same number form one row in the list; a game without one gets a row of its
    // own.
    std::optional<qint64> ticket;
    // Set when the service holds the game; store() then also marks it as synced.
    std::optional<qint64> serverId;
    QString products;
    std::optional<QString> paymentMode;
};

// Writes past the providers, so it belongs before openTab(). An empty products text is stored as
// null.
qint64 store(const G &g)
{
    // Builds the creation time from the start: "2025-03-07 18:00:00" becomes
    // "2025-03-07T18:00:00.000". This relies on the date taking ten characters and one separator
    // following it.
    const QString created = g.start.left(10) + u"T"_s + g.start.mid(11) + u".000"_s;
    return GameDao::instance().insertOrReplace(
        GameModel({.serverId = g.serverId,
                   .tableId = g.table,
                   .snookerClubId = 7,
                   .productsRaw = g.products.isEmpty() ? std::nullopt : std::optional<QString>(g.products),
                   .gameType = g.type,
                   .playerMode = g.mode,
                   .startTime = g.start,
                   .endTime = g.end,
                   .pricePerMinute = 200,
                   .totalPrice = g.total,
                   .createdAt = created,
                   .isSynced = g.serverId ? 1 : 0,
                   .status = g.status,
                   .paymentMode = g.paymentMode,
                   .ticketId = g.ticket}));
}

// Looks up to 300 times with 10 ms between, so about three seconds, and returns null if no such
// dialog appears. Callers should check the result before using it.
template <typename D>
D *waitForDialog()
{
    D *dialog = nullptr;
    for (int i = 0; i < 300 && !dialog; ++i) {
        dialog = shownDialog<D>();
        if (!dialog)
            QTest::qWait(10);
    }
    return dialog;
}

// Presses the accept or the cancel button, found by object name. A failed check here returns from
// this helper only, and the calling test goes on.
void answer(ConfirmDialog *dialog, bool accept)
{
    QVERIFY(dialog);
    auto *button = dialog->findChild<QAbstractButton *>(accept ? u"confirmAccept"_s : u"confirmCancel"_s);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Joins the texts of all labels at any depth, hidden ones included. The bar between them keeps the
// end of one label from running into the start of the next in a contains() check.
QString dialogText(QWidget *dialog)
{
    QStringList out;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        out << label->text();
    return out.join(u'|');
}

} // namespace

// The game history tab on a club whose clock stands at Friday 7 March 2025, 21:05.
class TestHistoryTab : public QObject
{
    Q_OBJECT

    std::unique_ptr<MonitoringTestBed> bed;
    std::unique_ptr<QWidget> window;
    // Owned by the window as its parent; valid until cleanup() destroys the window.
    GameHistoryTab *tab = nullptr;

    // Builds the tab on the bed's providers through raw pointers, so the bed has to outlive the
    // window.
    void openTab(QSize size = {1440, 900})
    {
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        tab = new GameHistoryTab(bed->games.get(), bed->tables.get(), window.get());
        layout->addWidget(tab);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Passes as soon as games are there or loading has ended, so the list itself may still be
        // filling. That is why the tests wait for their row count next.
        QTRY_VERIFY(!bed->games->games().isEmpty() || !bed->games->isLoading());
        QTest::qWait(20);
    }

    int rows() const { return tab->currentList()->view()->model()->rowCount(); }
    // Gives the summary of a whole row: for a ticket the combined times, total and status, not
    // those of a single game. The row must exist, as at() does not allow an index outside the
    // list.
    GameModel rowAt(int row) const { return tab->filter().visible().at(row)->row(); }

    void choose(AppDropdown *field, const QString &name)
    {
        QTest::mouseClick(field, Qt::LeftButton);
        QTRY_VERIFY(field->isOpen());
        const auto items = field->listPopup()->findChildren<QAbstractButton *>(u"dropdownItem"_s);
        for (QAbstractButton *item : items)
            if (item->text() == name) {
                QTest::mouseClick(item, Qt::LeftButton);
                break;
            }
        // Fails as well when no entry had the name, because the value then stays what it was.
        QCOMPARE(field->value().toString(), name);
    }

    // Uses the desktop table whatever the width, so call it in the wide layout. The buttons are
    // known only as rectangles from the row delegate, so the click goes to the viewport at the
    // middle of one. Action 0 opens the details, action 1 starts a deletion.
    void pressRowButton(int row, int action)
    {
        RecordTable *list = tab->desktopTable();
        const QRect rect = list->rowRect(row);
        QVERIFY(rect.isValid());
        const QList<QRect> buttons = list->delegate()->actionRects(rect);
        QCOMPARE(buttons.size(), 2);
        QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, buttons[action].center());
    }

    // Two tables, a ticket of three games, a lone running game, a Double game
    // of February and a game on a table that is gone.
    void storeClub()
    {
        // The games below refer to these tables by id, so the order of the two calls matters.
        bed->addTable(u"Snooker A"_s); // id 1
        bed->addTable(u"Pool B"_s); // id 2
        store({.table = 2,
               .type = u"8 Ball"_s,
               .mode = u"Double"_s,
               .start = u"2025-02-11 10:00:00"_s,
               .end = u"2025-02-11 10:30:00"_s,
               .total = 120,
               .status = u"paid"_s,
               .serverId = 40});
        // No table 9 was added, which makes this the game of a table that is gone.
        store({.table = 9,
               .type = u"Frame"_s,
               .start = u"2025-03-06 12:00:00"_s,
               .end = u"2025-03-06 12:20:00"_s,
               .total = 80});
        // Three games share a ticket from here on. Their totals are 0 + 450 + 300 = 750, and this
        // one carries the canteen products.
        store({.table = 1,
               .start = u"2025-03-07 18:00:00"_s,
               .end = u"2025-03-07 18:40:00"_s,
               .total = 0,
               .status = u"paid"_s,
               .ticket = 1741370000000,
               .products = uR"([{"productId":1,"name":"Coke","quantity":1,"unitCost":100,"totalCost":100},)"
                           uR"({"productId":2,"name":"Chips","quantity":3,"unitCost":50,"totalCost":150}])"_s});
        // Holds both the earliest start and the latest end of the ticket, 16:05 and 19:40, and is
        // its one unpaid game. The row's times and status therefore come from here, though its
        // game type does not.
        store({.table = 2,
               .type = u"Frame"_s,
               .start = u"2025-03-07 16:05:00"_s,
               .end = u"2025-03-07 19:40:00"_s,
               .total = 450,
               .status = u"unpaid"_s,
               .ticket = 1741370000000});
        store({.table = 1,
               .type = u"Century"_s,
               .start = u"2025-03-07 17:00:00"_s,
               .end = u"2025-03-07 17:30:00"_s,
               .total = 300,
               .status = u"paid"_s,
               .ticket = 1741370000000});
        // Neither end nor total: this game is still running and adds nothing to the sum.
        store({.table = 1, .type = u"Pool 9"_s, .start = u"2025-03-07 20:30:00"_s});
    }

private slots:
    void initTestCase() { prepareApplication(); }
    void init() { bed = std::make_unique<MonitoringTestBed>(); }
    // The window goes before the bed, because the tab works on the bed's providers.
    void cleanup()
    {
        Toast::dismiss();
        window.reset();
        tab = nullptr;
        bed.reset();
    }

    // One row per ticket, in the order of their first games; the ticket's total,
    // earliest start, latest end and "UNPAID" when one game is; the table names
    // with "Table #9" for a gone table; the search on every keystroke, the table
    // and the period; the total follows.
    void groupingFiltersAndTotals()
    {
        storeClub();
        openTab();
        // Six games give four rows: the running one, the ticket of three, the one on table 9 and
        // the one of February.
        QTRY_COMPARE(rows(), 4);
        // 120 + 80 + 750 = 950; the running game has no price yet.
        QCOMPARE(tab->totalBadge()->text(), u"TOTAL: PKR 950"_s);
        const GameModel ticket = rowAt(1);
        QCOMPARE(ticket.gameType(), u"Century"_s); // the ticket's first game in the list
        QCOMPARE(ticket.totalPrice(), 750.0);
        QCOMPARE(ticket.startTime(), u"2025-03-07 16:05:00"_s);
        QCOMPARE(ticket.endTime(), u"2025-03-07 19:40:00"_s);
        QCOMPARE(ticket.status(), u"unpaid"_s);
        QCOMPARE(tab->tableNameOf(ticket.tableId()), u"Snooker A"_s);
        QCOMPARE(tab->tableNameOf(9), u"Table #9"_s);
        // The gone table is offered as well, since a game still refers to it.
        QCOMPARE(tab->tableField()->items(),
                 (QVariantList{u"All Tables"_s, u"Snooker A"_s, u"Pool B"_s, u"Table #9"_s}));
        saveShot(window.get(), u"history/tab_small_1440.png"_s);

        // The word occurs in the player mode and not in the game type, and case does not matter.
        // No Enter is needed here.
        QTest::keyClicks(tab->header()->searchField(), u"DOUBLE"_s);
        QCOMPARE(rows(), 1);
        QCOMPARE(rowAt(0).gameType(), u"8 Ball"_s);
        tab->header()->searchField()->clear();
        QTest::keyClicks(tab->header()->searchField(), u"2025-03"_s);
        QCOMPARE(rows(), 3);
        // The search also covers dates. February's 120 is out: 950 - 120 = 830.
        QCOMPARE(tab->totalBadge()->text(), u"TOTAL: PKR 830"_s);
        tab->header()->searchField()->clear();
        QCOMPARE(rows(), 4);

        choose(tab->tableField(), u"Table #9"_s);
        QCOMPARE(rows(), 1);
        QCOMPARE(tab->totalBadge()->text(), u"TOTAL: PKR 80"_s);
        // The gone table's last game goes: the filter is back on every table.
        bed->games->deleteLocalOnly(rowAt(0));
        QTRY_COMPARE(tab->tableField()->value().toString(), u"All Tables"_s);
        // Left are the running game, the ticket and the game of February.
        QCOMPARE(rows(), 3);

        choose(tab->periodField(), u"Today"_s);
        // The running game and the ticket are both of 7 March. Week and month give the same two,
        // as the game of 6 March has just been deleted.
        QCOMPARE(rows(), 2);
        choose(tab->periodField(), u"This Week"_s);
        QCOMPARE(rows(), 2);
        choose(tab->periodField(), u"This Month"_s);
        QCOMPARE(rows(), 2);
        QCOMPARE(tab->totalBadge()->text(), u"TOTAL: PKR 750"_s);
        choose(tab->periodField(), u"All Time"_s);
        QCOMPARE(rows(), 3);

        // A game that ends shows at once.
        const GameModel running = rowAt(0);
        QVERIFY(!running.endTime());
        QVERIFY(bed->games->endGame(u"2025-03-07 21:00:00"_s, *running.id(), u"[]"_s, u"[]"_s, 200));
        QCOMPARE(rowAt(0).endTime(), u"2025-03-07 21:00:00"_s);
        // 120 + 750 make 870 for the rows left, and the game that just ended adds 200.
        QCOMPARE(tab->totalBadge()->text(), u"TOTAL: PKR 1070"_s);
    }

    // A game that starts, ends or goes changes its own row: the list is not
    // filtered again from the start and keeps its scroll position. Only the
    // week, whose boundary moves with the clock, is filtered again.
    void changesAreRowUpdates()
    {
        bed->addTable(u"Snooker A"_s);
        for (int i = 0; i < 60; ++i) {
            // One game every two minutes from 08:00 to 09:58, each lasting one minute. None has a
            // ticket, so each is a row of its own and the list is long enough to scroll.
            const QTime at = QTime(8, 0).addSecs(i * 120);
            store({.start = u"2025-03-07 "_s + at.toString(u"HH:mm:ss"_s),
                   .end = u"2025-03-07 "_s + at.addSecs(60).toString(u"HH:mm:ss"_s),
                   .total = 100});
        }
        // Stored last, so it stands at the top as row 0. Its type also lets the search for "pool"
        // tell it from the 60 Century games.
        store({.type = u"Pool 9"_s, .start = u"2025-03-07 20:30:00"_s});
        openTab();
        QTRY_COMPARE(rows(), 61);
        QAbstractItemModel *model = tab->desktopTable()->view()->model();
        // The three spies tell the kinds of change apart: a reset means the list was filtered
        // anew, the other two mean that single rows came or went.
        QSignalSpy resets(model, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
        QScrollBar *bar = tab->desktopTable()->view()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 0);
        // Away from both ends, so that a jump to the top or the bottom would be noticed.
        bar->setValue(bar->maximum() / 2);
        const int scrolled = bar->value();

        const GameModel running = rowAt(0);
        QVERIFY(bed->games->endGame(u"2025-03-07 21:00:00"_s, *running.id(), u"[]"_s, u"[]"_s, 250));
        QCOMPARE(rowAt(0).endTime(), u"2025-03-07 21:00:00"_s);
        QCOMPARE(rowAt(0).totalPrice(), 250.0);
        // 60 games at 100 plus the 250 just charged.
        QCOMPARE(tab->totalBadge()->text(), u"TOTAL: PKR 6250"_s);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(inserted.count(), 0);
        // Gives a late layout pass the chance to move the list before the position is compared.
        QTest::qWait(20);
        QCOMPARE(bar->value(), scrolled);

        // Today's Pool games: a new one comes in at the top, a deleted one goes.
        choose(tab->periodField(), u"Today"_s);
        QTest::keyClicks(tab->header()->searchField(), u"pool"_s);
        QCOMPARE(rows(), 1);
        // Choosing the period and typing the search filter the whole list anew, so their resets
        // are dropped before single changes are counted. The other two spies are not cleared and
        // count from the start.
        resets.clear();
        const auto started = bed->games->createGame(GameModel({.tableId = 1,
                                                               .snookerClubId = 7,
                                                               .gameType = u"Pool 9"_s,
                                                               .playerMode = u"Single"_s,
                                                               .startTime = u"2025-03-07 21:04:00"_s,
                                                               .pricePerMinute = 10}));
        QVERIFY(started);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(rows(), 2);
        // The new game is at the top, which pushes the one that ended earlier down to row 1, the
        // row deleted next.
        QCOMPARE(rowAt(0).id(), started->id());
        bed->games->deleteLocalOnly(rowAt(1));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(rows(), 1);
        // The row that cost 250 is gone, and the game left is still running.
        QCOMPARE(tab->totalBadge()->text(), u"TOTAL: PKR 0"_s);
        QCOMPARE(resets.count(), 0);

        // A game the filter hides goes: nothing shown changes.
        const GameModel other = bed->games->games().at(1);
        QCOMPARE(other.gameType(), u"Century"_s);
        bed->games->deleteLocalOnly(other);
        QCOMPARE(rows(), 1);
        // Still the one removal from before: deleting a hidden game must not send a row change to
        // the view.
        QCOMPARE(removed.count(), 1);

        choose(tab->periodField(), u"This Week"_s);
        // Drops the reset caused by switching to "This Week", so that the next count belongs to
        // the game's end alone.
        resets.clear();
        QVERIFY(bed->games->endGame(u"2025-03-07 21:05:00"_s, *started->id(), u"[]"_s, u"[]"_s, 40));
        // With "This Week" a single change does filter the list again, in contrast to the checks
        // under "Today".
        QCOMPARE(resets.count(), 1);
        QCOMPARE(rows(), 1);
        QCOMPARE(tab->totalBadge()->text(), u"TOTAL: PKR 40"_s);
    }

    // The ticket details: every game with its table, state, times and price,
    // the canteen lines ("×3" from two on) and the ticket's total.
    void ticketDetails()
    {
        storeClub();
        openTab();
        QTRY_COMPARE(rows(), 4);
        // Row 0 is the running game, row 1 the ticket of three.
        pressRowButton(1, 0);
        auto *dialog = waitForDialog<HistoryTicketDialog>();
        QVERIFY(dialog);
        // The pattern takes exactly one digit after the underscore, so it counts the frames of the
        // games and not other frames whose names merely begin that way.
        QCOMPARE(dialog->findChildren<QFrame *>(QRegularExpression(u"^ticketGame_\\d$"_s)).size(), 3);
        QCOMPARE(dialog->findChild<QLabel *>(u"ticketTotal"_s)->text(), u"PKR 750"_s);
        QStringList lines;
        for (QLabel *line : dialog->findChildren<QLabel *>(u"ticketCanteenLine"_s))
            lines << line->text();
        // The single Coke has no number behind it; the three packs of Chips do.
        QCOMPARE(lines, (QStringList{u"•  Coke"_s, u"•  Chips  ×3"_s}));
        QStringList tables;
        for (QLabel *label : dialog->findChildren<QLabel *>(u"ticketTable"_s))
            tables << label->text();
        // One entry for each game in the ticket's own order, so a table that was played on twice
        // appears twice.
        QCOMPARE(tables, (QStringList{u"Snooker A"_s, u"Pool B"_s, u"Snooker A"_s}));
        // Times are shown on a 12-hour clock: 16:05 to 19:40 reads 4:05 PM to 7:40 PM.
        QVERIFY(dialogText(dialog).contains(u"4:05 PM → 7:40 PM"_s));
        QTest::qWait(250);
        saveShot(window.get(), u"history/ticket_details_1440.png"_s);
        dialog->reject();
    }

    // Deleting a row: a running ticket is refused; a local ticket loses every
    // game; a game the service holds is deleted there first; offline it stays
    // with the red message and the banner; a partial failure says how many went.
    void deletePaths()
    {
        storeClub();
        // Two games of one ticket that the service holds. They are stored last, so this ticket
        // stands at row 0 and moves the running game to row 1, although it is older.
        store({.table = 2,
               .type = u"Frame"_s,
               .start = u"2025-03-05 11:00:00"_s,
               .end = u"2025-03-05 11:30:00"_s,
               .total = 90,
               .ticket = 1741100000000,
               .serverId = 51});
        store({.table = 2,
               .type = u"Frame"_s,
               .start = u"2025-03-05 12:00:00"_s,
               .end = u"2025-03-05 12:30:00"_s,
               .total = 90,
               .ticket = 1741100000000,
               .serverId = 52});
        openTab();
        QTRY_COMPARE(rows(), 5);

        // Running.
        QVERIFY(!rowAt(1).endTime());
        pressRowButton(1, 1);
        auto *running = waitForDialog<ConfirmDialog>();
        QVERIFY(running);
        QVERIFY(dialogText(running).contains(u"Game Still Running"_s));
        // The dialog is a notice and no question, so accepting it just closes it and deletes
        // nothing.
        answer(running, true);
        QTRY_VERIFY(!shownDialog<ConfirmDialog>());
        QCOMPARE(rows(), 5);

        // Offline, a ticket of two games on the service: both stay.
        QCOMPARE(rowAt(0).ticketId(), 1741100000000);
        pressRowButton(0, 1);
        auto *ask = waitForDialog<ConfirmDialog>();
        QVERIFY(dialogText(ask).contains(u"Delete \"Frame\" session? (2 games)"_s));
        answer(ask, true);
        QTRY_COMPARE(Toast::currentText(), u"Delete failed (check internet)"_s);
        QVERIFY(tab->errorBanner()->isVisible());
        // Five rows still, since a game the service holds may not vanish locally while the service
        // cannot be told.
        QCOMPARE(rows(), 5);
        tab->errorBanner()->findChild<QAbstractButton *>(u"historyErrorClose"_s)->click();
        QTRY_VERIFY(!tab->errorBanner()->isVisible());

        // Online: one deletion succeeds, the other is refused.
        ConnectivityService::instance().setOverrideForTesting(true);
        // Game 52 may go and game 51 is refused, so one deletion covers both outcomes.
        bed->fake->on("DELETE", "/api/delete/52", FakeResponse::json(200, {{u"message"_s, u"ok"_s}}));
        bed->fake->on("DELETE", "/api/delete/51", FakeResponse::json(500, {{u"message"_s, u"Server error"_s}}));
        pressRowButton(0, 1);
        answer(waitForDialog<ConfirmDialog>(), true);
        QTRY_VERIFY(Toast::currentText().startsWith(u"1 of 2 games deleted; 1 not: "_s));
        // The count stays at five because the ticket still has a game; just its total falls from
        // 180 to 90.
        QTRY_COMPARE(rows(), 5);
        QCOMPARE(rowAt(0).serverId(), 51);
        QCOMPARE(rowAt(0).totalPrice(), 90.0);
        bed->fake->on("DELETE", "/api/delete/51", FakeResponse::json(200, {{u"message"_s, u"ok"_s}}));
        // Clears the message of the last attempt, so it does not linger into the next one.
        Toast::dismiss();
        pressRowButton(0, 1);
        auto *single = waitForDialog<ConfirmDialog>();
        QVERIFY(dialogText(single).contains(u"Delete \"Frame\" session?"_s));
        // With one game left the question gives no number of games at all.
        QVERIFY(!dialogText(single).contains(u"games)"_s));
        answer(single, true);
        QTRY_COMPARE(rows(), 4);
        // Offline again: the ticket deleted next has no game on the service, so it must go without
        // a connection.
        ConnectivityService::instance().setOverrideForTesting(false);

        // Local ticket of three games (one on the service would be sent first):
        // the whole ticket goes; cancelling keeps it.
        QCOMPARE(rowAt(1).ticketId(), 1741370000000);
        pressRowButton(1, 1);
        answer(waitForDialog<ConfirmDialog>(), false);
        // Leaves time for a deletion started by mistake to show before the rows are counted.
        QTest::qWait(50);
        QCOMPARE(rows(), 4);
        pressRowButton(1, 1);
        auto *three = waitForDialog<ConfirmDialog>();
        QVERIFY(dialogText(three).contains(u"(3 games)"_s));
        answer(three, true);
        QTRY_COMPARE(rows(), 3);
        // Looks through the provider's games as well: a row can vanish from the list while some of
        // its games remain.
        for (const GameModel &game : bed->games->games())
            QVERIFY(game.ticketId() != 1741370000000);
    }

    // A ticket settled on khata holds the member's debit: the tab says so and asks no
    // question; nothing reaches the service and the row stays.
    void khataTicketIsNotDeleted()
    {
        storeClub();
        // Paid, on the service and settled on khata. Stored last, so it is row 0 and the rows of
        // storeClub() move down by one.
        store({.table = 2,
               .start = u"2025-03-07 18:00:00"_s,
               .end = u"2025-03-07 18:40:00"_s,
               .total = 300,
               .status = u"paid"_s,
               .ticket = 1741360000000,
               .serverId = 61,
               .paymentMode = u"khata"_s});
        openTab();
        QTRY_COMPARE(rows(), 5);
        QCOMPARE(rowAt(0).paymentMode(), std::optional<QString>(u"khata"_s));
        pressRowButton(0, 1);
        auto *refused = waitForDialog<ConfirmDialog>();
        QVERIFY(refused);
        QVERIFY(dialogText(refused).contains(u"Cannot Delete Session"_s));
        QVERIFY(dialogText(refused).contains(u"correct the member's balance first"_s));
        // Either way is accepted, no cancel button at all or a hidden one, as long as the user has
        // nothing to choose.
        QVERIFY(!refused->findChild<QAbstractButton *>(u"confirmCancel"_s)
                || !refused->findChild<QAbstractButton *>(u"confirmCancel"_s)->isVisible());
        saveShot(window.get(), u"history/khata_delete_refused_1440.png"_s);
        answer(refused, true);
        QTRY_VERIFY(!shownDialog<ConfirmDialog>());
        QCOMPARE(rows(), 5);
        // The list alone would not show a request that was sent and failed, so the recorded
        // requests are searched too; the path is printed if one is found.
        for (const FakeRequest &r : bed->fake->requests())
            QVERIFY2(r.method != "DELETE", r.path.constData());
    }

    // A demo history of a few hundred games, for the pictures.
    void pictures()
    {
        bed->addTable(u"Snooker A"_s);
        bed->addTable(u"Snooker B"_s);
        bed->addTable(u"Pool Table 1"_s);
        const QStringList types{u"Century"_s, u"Frame"_s, u"8 Ball"_s, u"Pool 9"_s};
        QDateTime at(QDate(2025, 1, 2), QTime(10, 0));
        for (int i = 0; i < 300; ++i) {
            // Every third game stands alone and the two after it share a ticket: games 1 and 2 get
            // the same number, as 1 / 3 and 2 / 3 are both 0. The 300 games therefore make 200
            // rows.
            const qint64 ticket = i % 3 == 0 ? 0 : 1736000000000 + i / 3;
            // Runs from 1 to 4 with just three tables added, so the pictures also show games of a
            // table that is gone.
            store({.table = 1 + i % 4,
                   .type = types.at(i % 4),
                   .mode = i % 5 == 0 ? u"Double"_s : u"Single"_s,
                   .start = at.toString(u"yyyy-MM-dd HH:mm:ss"_s),
                   .end = at.addSecs(1800 + 60 * (i % 40)).toString(u"yyyy-MM-dd HH:mm:ss"_s),
                   .total = 150.0 + 25 * (i % 9),
                   .status = i % 4 ? u"paid"_s : u"unpaid"_s,
                   .ticket = ticket ? std::optional<qint64>(ticket) : std::nullopt,
                   .serverId = i % 3 ? std::optional<qint64>(1000 + i) : std::nullopt});
            // Steps of 5 hours to 5 hours 12 minutes spread the games from 2 January to late on 6
            // March, before the day the clock stands at.
            at = at.addSecs(3600 * 5 + 60 * (i % 13));
        }
        openTab();
        QTRY_VERIFY(rows() > 100);
        QTest::qWait(50);
        saveShot(window.get(), u"history/tab_1440.png"_s);
        // Has to come before the window is narrowed, because the helper clicks in the desktop
        // table.
        pressRowButton(0, 0);
        auto *dialog = waitForDialog<HistoryTicketDialog>();
        QVERIFY(dialog);
        QTest::qWait(250);
        saveShot(window.get(), u"history/ticket_details_demo_1440.png"_s);
        dialog->reject();
        QTest::qWait(100);
        window->resize(800, 900);
        QTRY_VERIFY(tab->currentList() == tab->mobileList());
        QTest::qWait(100);
        // On mobile the badge starts with the amount and leaves out "TOTAL: ".
        QCOMPARE(tab->totalBadge()->text().left(4), u"PKR "_s);
        saveShot(window.get(), u"history/tab_800.png"_s);
        tab->currentList()->view()->setFocus();
        // Table names by id for the dialog that is opened directly below; id 4 has no entry.
        QHash<qint64, QString> names;
        for (const TableModel &table : bed->tables->tables())
            names.insert(*table.id(), table.tableName());
        // Opened without a click, since pressRowButton() aims at the desktop table. Row 0 holds
        // the last two games stored, which share a ticket.
        HistoryTicketDialog::present(window.get(), tab->filter().visible().at(0)->games, names);
        QVERIFY(waitForDialog<HistoryTicketDialog>());
        QTest::qWait(250);
        saveShot(window.get(), u"history/ticket_details_800.png"_s);
        shownDialog<HistoryTicketDialog>()->reject();
    }
};

// Provides main() for this class. As in any .cpp file that defines a Q_OBJECT class, the generated
// moc code has to be included after the class.
QTEST_MAIN(TestHistoryTab)
#include "tst_history_tab.moc"
