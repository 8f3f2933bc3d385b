// One evening at the counter against a running club service, through the screens:
// two tables play, the canteen and a member go on the first, both games stop,
// the staff merge them into one ticket and put it on the member's khata, the
// receipt goes to a network printer, and everything reaches the service.
#include "app/MainWindow.h"
#include "app/MyApp.h"
#include "core/Clock.h"
#include "core/network/ConnectivityService.h"
#include "core/routes/Navigator.h"
#include "core/session/SessionManager.h"
#include "database/sync/SyncService.h"
#include "database/dao/GameDao.h"
#include "database/dao/MemberDao.h"
#include "database/dao/ProductDao.h"
#include "database/dao/TableDao.h"
#include "database/repositories/MemberRepository.h"
#include "database/repositories/ProductRepository.h"
#include "fixtures/EscPosReader.h"
#include "fixtures/LiveClub.h"
#include "fixtures/PrinterListener.h"
#include "fixtures/RunTask.h"
#include "fixtures/Screenshot.h"
#include "core/routes/AppRoutes.h"
#include "screens/auth/LoginScreen.h"
#include "services/AuthService.h"
#include "widgets/AppTextField.h"
#include "widgets/PrimaryButton.h"
#include "providers/GameProvider.h"
#include "screens/monitoring/MonitoringScreen.h"
#include "screens/shell/MainShell.h"
#include "services/GameService.h"
#include "services/MemberService.h"
#include "services/ProductService.h"
#include "services/printing/PrinterSettings.h"
#include "widgets/CheckboxCustom.h"
#include "widgets/MonitoringTestBed.h"
#include "screens/monitoring/ConfirmAmountDialog.h"
#include "screens/monitoring/InventoryDialog.h"
#include "screens/monitoring/MembersDialog.h"
#include "screens/monitoring/PricingRuleSelector.h"
#include "screens/monitoring/model/SecondTicker.h"
#include "screens/monitoring/SegmentStrip.h"
#include "screens/monitoring/SessionReceiptDialog.h"
#include "screens/monitoring/TableCard.h"
#include "screens/monitoring/ThermalReceiptPreviewDialog.h"
#include "screens/monitoring/UnpaidGamesPanel.h"

#include <QAbstractButton>
#include <QPushButton>
#include "widgets/DialogPrimaryButton.h"
#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Finds the button by its object name at any depth below root. A failed QVERIFY2 returns from this
// function only: the test is marked as failed, but the caller goes on with its next line. The
// check for a disabled button is there because such a button would ignore the click without a
// word.
void click(QWidget *root, const QString &name)
{
    auto *button = root->findChild<QAbstractButton *>(name);
    QVERIFY2(button, qPrintable(name));
    QVERIFY2(button->isEnabled(), qPrintable(name + u" is disabled"_s));
    QTest::mouseClick(button, Qt::LeftButton);
}

// The rows come from the service, so the id to pass is a record's serverId() and not its local id.
// The first match is copied out.
std::optional<QVariantMap> withId(const QList<QVariantMap> &items, qint64 id)
{
    for (const QVariantMap &item : items)
        if (item.value(u"id"_s).toLongLong() == id)
            return item;
    return std::nullopt;
}

// Runs a fetch to its end and unwraps it. After a failure the caller gets an empty T, so the test
// fails at its next comparison; the warning tells the real cause.
template <typename T>
T fetched(QCoro::Task<T> task)
{
    auto outcome = runTask(std::move(task));
    if (outcome.threw)
        qWarning() << "fetch failed:" << outcome.error;
    return outcome.value.value_or(T());
}

} // namespace

// A single long scenario in which each step starts from what the one before it stored, so the
// steps cannot be put in another order. Time passes only as play() moves the Clock, which is what
// makes exact prices and durations possible.
class TestSettlementE2e : public QObject
{
    Q_OBJECT
    LiveClub club;
    std::unique_ptr<PrinterListener> printer;

    // Lets some minutes of play go by on the counter's clock.
    static void play(int minutes)
    {
        // Widened before the multiplication so that the milliseconds are worked out in 64 bits: 35
        // minutes are 2,100,000.
        Clock::advance(qint64(minutes) * 60 * 1000);
        emit SecondTicker::instance().tick(); // as the timer would, after moving Clock
    }

private slots:
    void initTestCase() { prepareApplication(); }

    // Leaves the device signed out on purpose: the test itself signs in through the login screen.
    void init()
    {
        QVERIFY2(club.startService(), qPrintable(club.error()));
        QVERIFY(club.openDevice());
        // Gives the sign-in its full synchronisation, which fills the local database that the test
        // then reads. The lambda is a coroutine and captures nothing, so it has nothing that could
        // be gone when it resumes.
        AuthService::instance().setFullSync([]() -> QCoro::Task<> { co_await SyncService::instance().syncAll(); });
        // The listener has to exist first, since its address is what gets saved as the printer to
        // use.
        printer = std::make_unique<PrinterListener>();
        PrinterSettings::fromText(printer->address())->saveToPreferences();
        // Whole seconds, so stored times and the receipt agree.
        const QDateTime now = QDateTime::currentDateTime();
        // Takes off the milliseconds, so 18:20:05.437 becomes 18:20:05.000.
        Clock::set(now.addMSecs(-now.time().msec()));
    }

    // The background sends are waited for first, while the device and the service they work with
    // are still there. The clock, the printer and the synchronisation hook are then put back so
    // that nothing set in init() outlasts the test.
    void cleanup()
    {
        QCoro::waitFor(MemberRepository::instance().waitForBackground());
        QCoro::waitFor(ProductRepository::instance().waitForBackground());
        Clock::reset();
        printer.reset();
        club.closeDevice();
        club.stopService();
        AuthService::instance().setFullSync({});
    }

    // Game 1 runs from minute 0 to 45 and game 2 from minute 10 to 50. They cost 300 and 200, and
    // two colas at 120 add 240, so the bill is 740 and spans 50 minutes. These figures return on
    // the screens, on the receipt, in the local database and on the service.
    void twoTablesOnOneKhataTicketReachTheServiceAndThePrinter()
    {
        MainWindow window;
        window.resize(1440, 900);
        MyApp root(&window);
        root.build();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Signing in as the staff do brings the club down: its tables, rules,
        // canteen, members and profile.
        Navigator *nav = root.rootNavigator();
        QTest::mouseClick(nav->currentScreen()->findChild<QAbstractButton *>(u"welcomeLoginButton"_s), Qt::LeftButton);
        // Checked at once and without waiting, so the click must have changed the screen by the
        // time it returns.
        QVERIFY(qobject_cast<LoginScreen *>(nav->currentScreen()));
        QTest::keyClicks(nav->currentScreen()->findChild<AppTextField *>(u"emailField"_s)->lineEdit(),
                         club.service().demoEmail());
        QTest::keyClicks(nav->currentScreen()->findChild<AppTextField *>(u"passwordField"_s)->lineEdit(),
                         club.service().demoPassword());
        QTest::mouseClick(nav->currentScreen()->findChild<PrimaryButton *>(u"loginButton"_s), Qt::LeftButton);
        // The whole stack is compared: the welcome and login screens must be gone, not just
        // covered. The long limit leaves room for the synchronisation.
        QTRY_COMPARE_WITH_TIMEOUT(nav->routeStack(), QStringList{AppRoutes::dashboard}, 15000);

        // "Monitoring Grid" opens the live tables.
        QAbstractButton *grid = nullptr;
        // The dashboard lays itself out just after it is shown.
        QTRY_VERIFY((grid = nav->currentScreen()->findChild<QAbstractButton *>(u"monitoringGridButton"_s))
                    && grid->isVisible() && nav->currentScreen()->size() == nav->size() && grid->width() > 40);
        // By now the button has its place: the wait above held on until it was visible and wider
        // than 40 pixels and the screen had the navigator's size.
        QTest::mouseClick(grid, Qt::LeftButton);
        // The signed-in shell turns to its live page; no second shell is stacked.
        auto *shell = qobject_cast<MainShell *>(nav->currentScreen());
        QVERIFY(shell);
        QCOMPARE(nav->routeStack(), QStringList{AppRoutes::dashboard});
        auto *screen = qobject_cast<MonitoringScreen *>(shell->monitoringPage());
        QVERIFY(screen);
        QTRY_VERIFY(screen->isVisible());

        // Aborts when the table is missing, because the lambda must return a model and QVERIFY,
        // which returns nothing, cannot be used in it.
        auto tableNamed = [](const QString &name) {
            for (const TableModel &t : TableDao::instance().getAll())
                if (t.tableName() == name)
                    return t;
            qFatal("no table %s", qPrintable(name));
        };
        const TableModel table1 = tableNamed(u"Table 1"_s);
        const TableModel table2 = tableNamed(u"Table 2"_s);
        const auto members = MemberDao::instance().getAll();
        const auto bilal = std::find_if(members.begin(), members.end(),
                                        [](const MemberModel &m) { return m.name() == u"Bilal Ahmed"_s; });
        QVERIFY(bilal != members.end());
        // A copy from before the sale. Its balance stays at 0, so later checks read the member
        // again through the DAO; only its ids are used from here on.
        const MemberModel member = *bilal;
        QCOMPARE(member.currentBalance(), 0.0);
        const auto products = ProductDao::instance().getAll();
        const auto colaIt = std::find_if(products.begin(), products.end(),
                                         [](const ProductModel &p) { return p.name() == u"Cola"_s; });
        QVERIFY(colaIt != products.end());
        const ProductModel cola = *colaIt;
        // The starting stock from which the later 22 follows: 24 - 2.
        QCOMPARE(cola.quantity(), 24);

        TableCard *card1 = nullptr;
        TableCard *card2 = nullptr;
        // Both lookups are repeated until they succeed, and the second is tried only once the
        // first card is there.
        QTRY_VERIFY((card1 = screen->cardFor(*table1.id())) && (card2 = screen->cardFor(*table2.id())));
        // The pricing rules are waited for as well, since the next steps read the chosen rule and
        // start games on it.
        QTRY_VERIFY(card1->selectedPricelist() && card2->selectedPricelist());

        // Table 1: Century (the first rule), Single; two colas and Bilal on it.
        QCOMPARE(card1->selectedPricelist()->gameType(), u"Century"_s);
        click(card1, u"startButton"_s);
        QVERIFY(card1->isRunning());
        click(card1, u"inventoryButton"_s);
        InventoryDialog *inventory = nullptr;
        QTRY_VERIFY((inventory = shownDialog<InventoryDialog>()) != nullptr);
        // The canteen list fills in as the store's products arrive after sign-in.
        QTRY_VERIFY(inventory->findChild<QAbstractButton *>(u"plus_%1"_s.arg(*cola.id())));
        click(inventory, u"plus_%1"_s.arg(*cola.id()));
        click(inventory, u"plus_%1"_s.arg(*cola.id()));
        click(inventory, u"addToBillButton"_s);
        QTRY_VERIFY(!shownDialog<InventoryDialog>());
        // Two presses on the same product make one line with a quantity of 2, not two lines.
        QTRY_COMPARE(card1->canteenItems().size(), 1);
        click(card1, u"membersButton"_s);
        MembersDialog *picker = nullptr;
        QTRY_VERIFY((picker = shownDialog<MembersDialog>()) != nullptr);
        // Picks the member directly and not by a click in the list; the assign button then
        // confirms the choice.
        picker->choose(*member.id());
        click(picker, u"assignButton"_s);
        QTRY_VERIFY(card1->selectedMember());

        // Table 2 starts ten minutes later on "Single Red".
        play(10);
        // Segments count from 0, so 1 is the second rule. The click goes to the strip that holds
        // the segment, at the segment's centre. It comes before the start so that game 2 is played
        // on this rule.
        auto *selector = card2->findChild<PricingRuleSelector *>(u"pricingSelector"_s);
        QTest::mouseClick(selector->stripOf(1), Qt::LeftButton, {}, selector->segmentCentre(1));
        QCOMPARE(card2->selectedPricelist()->gameType(), u"Single Red"_s);
        click(card2, u"startButton"_s);
        QVERIFY(card2->isRunning());
        // Noted while both games are running; from here on the games are looked up by these ids
        // and no longer through the cards.
        const qint64 game1 = *card1->currentGameId();
        const qint64 game2 = *card2->currentGameId();
        const QString started1 = GameDao::instance().getById(game1)->startTime().value_or(QString());

        // Brings the clock to minute 45, when game 1 stops; the 5 minutes after that give game 2
        // its end at minute 50.
        play(35);
        click(card1, u"stopButton"_s);
        play(5);
        click(card2, u"stopButton"_s);
        QVERIFY(!card1->isRunning() && !card2->isRunning());
        // 300 for the game and two colas at 120 make 540. Comparing optionals lets a missing price
        // fail as a mismatch, with no empty value being read.
        QCOMPARE(GameDao::instance().getById(game1)->totalPrice(), std::optional<double>(300 + 2 * 120));
        QCOMPARE(GameDao::instance().getById(game2)->totalPrice(), std::optional<double>(200));

        // The two games wait apart; merged, they are one ticket.
        auto *panel = screen->findChild<UnpaidGamesPanel *>();
        QVERIFY(panel);
        QTRY_COMPARE(panel->groups().size(), 2);
        QTest::mouseClick(panel->groupCard(0)->findChild<CheckboxCustom *>(), Qt::LeftButton);
        QTest::mouseClick(panel->groupCard(1)->findChild<CheckboxCustom *>(), Qt::LeftButton);
        QTest::mouseClick(panel->mergeButton(), Qt::LeftButton);
        QTRY_COMPARE(panel->groups().size(), 1);
        const std::optional<qint64> ticket = GameDao::instance().getById(game1)->ticketId();
        // Has to be checked before the two are compared, since two games without a ticket would
        // also be equal.
        QVERIFY(ticket);
        QCOMPARE(GameDao::instance().getById(game2)->ticketId(), ticket);
        QTest::qWait(300); // the new cards show on the next turns of the event loop
        QVERIFY(saveShot(&window, u"settlement/e2e_merged.png"_s));

        // "Print" on the ticket: the bill with a member goes on khata by default.
        click(panel->groupCard(0), u"printButton"_s);
        ConfirmAmountDialog *confirm = nullptr;
        QTRY_VERIFY((confirm = shownDialog<ConfirmAmountDialog>()) != nullptr);
        QCOMPARE(confirm->mode(), LocalPaymentMode::khata);
        // The amount offered is the whole ticket, 540 + 200.
        QCOMPARE(confirm->amountField()->text(), u"740"_s);
        QTest::mouseClick(confirm->proceedButton(), Qt::LeftButton);

        SessionReceiptDialog *summary = nullptr;
        QTRY_VERIFY((summary = shownDialog<SessionReceiptDialog>()) != nullptr);
        QTest::qWait(300);
        QVERIFY(saveShot(&window, u"settlement/e2e_summary.png"_s));
        QTest::mouseClick(summary->printButton(), Qt::LeftButton);
        ThermalReceiptPreviewDialog *preview = nullptr;
        QTRY_VERIFY((preview = shownDialog<ThermalReceiptPreviewDialog>()) != nullptr);
        QCOMPARE(preview->statusText(), u"Printer: "_s + printer->address());
        click(preview, u"previewPrintButton"_s);
        QTRY_COMPARE(preview->statusText(), u"✅ Sent to printer"_s);
        // The status text alone does not prove delivery; the job must have reached the listener
        // before jobs().first() may be read.
        QVERIFY(printer->waitForJobs(1));
        QTRY_VERIFY_WITH_TIMEOUT(!shownDialog<ThermalReceiptPreviewDialog>(), 5000);

        // Turns the raw bytes back into commands and text. A sound receipt begins by resetting the
        // printer (ESC @), ends by cutting the paper (GS V 0) and holds nothing that the reader
        // does not know.
        const EscPosJob job = EscPosJob::read(printer->jobs().first());
        QVERIFY(job.complete);
        QVERIFY2(job.unknown.isEmpty(), qPrintable(job.unknown.join(u", "_s)));
        QCOMPARE(job.commands.first(), QByteArray("ESC @"));
        QCOMPARE(job.commands.last(), QByteArray("GS V 0"));
        // The club's profile came from the service; the lines add up to what was charged.
        const QStringList lines = job.text.split(u'\n');
        // With a right-hand text, the line is rebuilt at 48 columns and must match to the space:
        // "Total" and "740.00 PKR" take 15, which leaves 33 spaces between them. With the left
        // text alone, outer spaces are ignored, so centred lines match too. A miss prints the
        // whole receipt.
        auto hasLine = [&](const QString &left, const QString &right = {}) {
            const QString line = right.isEmpty() ? left : left + QString(48 - left.size() - right.size(), u' ') + right;
            const bool found = std::any_of(lines.cbegin(), lines.cend(), [&](const QString &l) {
                return right.isEmpty() ? l.trimmed() == line : l == line;
            });
            if (!found)
                qWarning().noquote() << "missing line:" << line << "\n" << job.text;
            return found;
        };
        QVERIFY(hasLine(u"DEMO SNOOKER CLUB"_s));
        QVERIFY(hasLine(u"12 Mall Road, Lahore"_s));
        QVERIFY(hasLine(u"Customer: Bilal Ahmed"_s));
        QVERIFY(hasLine(u"Century (Single)"_s, u"300.00 PKR"_s));
        QVERIFY(hasLine(u"Single Red (Single)"_s, u"200.00 PKR"_s));
        // Playing time only, 300 + 200. The canteen's 240 comes on top in the "Total" line, which
        // gives 740.
        QVERIFY(hasLine(u"Session Total"_s, u"500.00 PKR"_s));
        QVERIFY(hasLine(u"Games: 2"_s));
        // The two leading spaces count, because lines with an amount are compared untrimmed.
        QVERIFY(hasLine(u"  Cola x2"_s, u"240.00 PKR"_s));
        QVERIFY(hasLine(u"Total"_s, u"740.00 PKR"_s));
        QVERIFY(hasLine(u"ADDED TO KHATA"_s));
        // From the first start to the last stop.
        QVERIFY(hasLine(u"Duration"_s, u"50m 0s"_s));

        // Here: both games paid on khata under the ticket, the member owes the bill.
        for (qint64 id : {game1, game2}) {
            const GameModel g = *GameDao::instance().getById(id);
            QCOMPARE(g.status(), u"paid"_s);
            QCOMPARE(g.paymentMode(), std::optional<QString>(u"khata"_s));
            QCOMPARE(g.ticketId(), ticket);
        }
        QCOMPARE(MemberDao::instance().getById(*member.id())->currentBalance(), 740.0);
        QCOMPARE(ProductDao::instance().getById(*cola.id())->quantity(), 22);

        // The khata and the stock went out as they changed; the games go with the
        // sync chip.
        QCoro::waitFor(MemberRepository::instance().waitForBackground());
        QCoro::waitFor(ProductRepository::instance().waitForBackground());
        auto *syncChip = screen->findChild<QAbstractButton *>(u"syncChip"_s);
        QVERIFY(syncChip);
        QTest::mouseClick(syncChip, Qt::LeftButton);
        // Both conditions are needed: nothing may be waiting, and no run may still be under way.
        QTRY_VERIFY_WITH_TIMEOUT(root.gameProvider()->pendingSyncCount() == 0 && !root.gameProvider()->isSyncing(),
                                 15000);
        QTRY_COMPARE(syncChip->text(), u"Synced"_s);
        for (qint64 id : {game1, game2}) {
            const GameModel g = *GameDao::instance().getById(id);
            QVERIFY(g.serverId());
            QCOMPARE(g.isSynced(), 1);
        }
        // Asked of the service directly, so this shows what arrived there and not what the local
        // database believes.
        const QList<QVariantMap> gamesThere = fetched(GameService::instance().fetchAllGames());
        const auto first = withId(gamesThere, *GameDao::instance().getById(game1)->serverId());
        const auto second = withId(gamesThere, *GameDao::instance().getById(game2)->serverId());
        QVERIFY(first && second);
        // An exact count, so a game that had been sent twice would show up here.
        QCOMPARE(gamesThere.size(), 2);
        // Compared as text with the value stored at the start, so the time must make the trip
        // unchanged.
        QCOMPARE(first->value(u"start_time"_s).toString(), started1);
        QCOMPARE(first->value(u"total_price"_s).toDouble(), 540.0);
        QCOMPARE(second->value(u"total_price"_s).toDouble(), 200.0);
        for (const QVariantMap &g : {*first, *second}) {
            QCOMPARE(g.value(u"status"_s).toString(), u"paid"_s);
            QCOMPARE(g.value(u"payment_mode"_s).toString(), u"khata"_s);
            QCOMPARE(g.value(u"ticket_id"_s).toLongLong(), *ticket);
            QVERIFY(!g.value(u"end_time"_s).toString().isEmpty());
        }
        // One member and one product line; the two colas are a quantity and not two entries.
        QCOMPARE(first->value(u"member_ids"_s).toList().size(), 1);
        QCOMPARE(first->value(u"products"_s).toList().size(), 1);

        // The chip's press sent everything that waited, the khata debit included:
        // it says "Synced" only when nothing does. A further full synchronisation
        // pulls everything back without changing it.
        QCOMPARE(MemberDao::instance().getById(*member.id())->isSynced(), 1);
        // Fails both when the synchronisation answers false and when it throws, as there is then
        // no value to equal true.
        QVERIFY(runTask(SyncService::instance().syncAll()).value == std::optional<bool>(true));
        // Still two: the pulled games must be matched to the ones already here and not added
        // beside them.
        QCOMPARE(GameDao::instance().getAll().size(), 2);
        for (qint64 id : {game1, game2}) {
            const GameModel g = *GameDao::instance().getById(id);
            QCOMPARE(g.status(), u"paid"_s);
            QCOMPARE(g.ticketId(), ticket);
        }
        QCOMPARE(GameDao::instance().getById(game1)->totalPrice(), std::optional<double>(540));
        QCOMPARE(ProductDao::instance().getById(*cola.id())->quantity(), 22);

        const MemberModel memberHere = *MemberDao::instance().getById(*member.id());
        QCOMPARE(memberHere.currentBalance(), 740.0);
        QCOMPARE(memberHere.isSynced(), 1);
        const QVariantMap memberThere = fetched(MemberService::instance().fetchMember(*member.serverId()));
        QCOMPARE(memberThere.value(u"current_balance"_s).toString().toDouble(), 740.0);
        // Adds up the lines that are not payments. Had the debit been posted twice, this would
        // come to 1480.
        double owed = 0;
        for (const QVariant &entry : memberThere.value(u"history_log"_s).toList())
            if (entry.toMap().value(u"type"_s).toString() != u"payment"_s)
                owed += entry.toMap().value(u"amount"_s).toDouble();
        QCOMPARE(owed, 740.0);

        const auto colaThere = withId(fetched(ProductService::instance().fetchProducts()), *cola.serverId());
        QVERIFY(colaThere);
        // The stock on the service must have dropped by the same two colas as the stock here.
        QCOMPARE(colaThere->value(u"quantity"_s).toInt(), 22);
    }
};

// Starts a full widget application, which the windows and dialogs in this test need.
QTEST_MAIN(TestSettlementE2e)
#include "tst_settlement_e2e.moc"
