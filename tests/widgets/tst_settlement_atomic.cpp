// A khata settlement stores the games paid and the member's debit together, before
// anything waits on the club service: a crash or a closed window while the lists
// reload cannot leave the games paid and the member never charged, and a store
// that refuses leaves both as they were.
#include "MonitoringTestBed.h"

#include "database/dao/GameDao.h"
#include "database/dao/MemberDao.h"
#include "database/dao/TableDao.h"
#include "database/repositories/MemberRepository.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"
#include "widgets/Toast.h"
#include "screens/monitoring/ConfirmAmountDialog.h"
#include "screens/monitoring/SessionReceiptDialog.h"
#include "screens/monitoring/UnpaidGamesPanel.h"

#include <QJsonArray>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QCoro::Task<> keepDone(QCoro::Task<> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}

} // namespace

class TestSettlementAtomic : public QObject
{
    Q_OBJECT

    std::unique_ptr<MonitoringTestBed> bed;
    std::unique_ptr<QWidget> window;
    QPointer<UnpaidGamesPanel> panel;
    TableModel table;

    GameModel addGame(qint64 memberId, qint64 ticketId)
    {
        GameModel::Fields f;
        f.tableId = *table.id();
        f.snookerClubId = 7;
        f.gameType = u"Snooker"_s;
        f.playerMode = u"Single"_s;
        f.startTime = u"2025-03-07 19:00:00"_s;
        f.endTime = u"2025-03-07 20:00:00"_s;
        f.totalPrice = 300;
        f.memberIdsRaw = GameModel::encodeMemberIds({memberId});
        f.ticketId = ticketId;
        const auto stored = bed->games->createGame(GameModel(f));
        if (!stored)
            qFatal("game not stored");
        bed->games->loadUnpaidGames();
        return *stored;
    }

    void showPanel()
    {
        window = std::make_unique<QWidget>();
        window->resize(360, 800);
        auto *layout = new QVBoxLayout(window.get());
        panel = new UnpaidGamesPanel(bed->providers(), nullptr, window.get());
        layout->addWidget(panel);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

private slots:
    void initTestCase() { prepareApplication(); }

    void init()
    {
        Toast::dismiss();
        bed = std::make_unique<MonitoringTestBed>();
        table = bed->addTable(u"Table 01"_s);
    }

    void cleanup()
    {
        Toast::dismiss();
        window.reset();
        ConnectivityService::instance().setOverrideForTesting(false);
        bed.reset();
    }

    void khataDebitIsStoredBeforeTheServiceIsAsked()
    {
        const MemberModel ali = bed->addMember(u"Ali Raza"_s, u"03001234567"_s, 100);
        const GameModel game = addGame(*ali.id(), 42);
        showPanel();
        // The reload after the payment pulls the games; the service is slow today.
        ConnectivityService::instance().setOverrideForTesting(true);
        bed->fake->on("GET", "/api/all", FakeResponse::json(200, {{"data", QJsonArray{}}}).after(2500));

        auto done = std::make_shared<bool>(false);
        keepDone(panel->settle(0), done);
        ConfirmAmountDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog<ConfirmAmountDialog>()) != nullptr);
        QCOMPARE(dialog->mode(), LocalPaymentMode::khata);
        QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);

        // The pull is on its way: a crash now must find everything owed stored.
        QVERIFY(bed->fake->waitForRequests(1, 5000));
        QVERIFY(!*done);
        QCOMPARE(GameDao::instance().getById(*game.id())->status(), u"paid"_s);
        QCOMPARE(MemberDao::instance().getById(*ali.id())->currentBalance(), 400.0);
        QCOMPARE(MemberRepository::instance().pendingChangeCount(), 1); // the debit, to go with the settlement
        QCOMPARE(bed->members->getById(*ali.id())->currentBalance(), 400.0);

        SessionReceiptDialog *receipt = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((receipt = shownDialog<SessionReceiptDialog>()) != nullptr, 8000);
        QTest::mouseClick(receipt->closeActionButton(), Qt::LeftButton);
        QTRY_VERIFY(*done);
        QCOMPARE(MemberDao::instance().getById(*ali.id())->currentBalance(), 400.0);
    }

    // Either both are written or neither: a debit that cannot be stored leaves the
    // games unpaid, to be settled again, and the balance as it was.
    void debitThatCannotBeStoredLeavesTheGamesUnpaid_data()
    {
        QTest::addColumn<bool>("memberGone");
        QTest::newRow("member deleted meanwhile") << true;
        QTest::newRow("members table refuses the write") << false;
    }
    void debitThatCannotBeStoredLeavesTheGamesUnpaid()
    {
        QFETCH(bool, memberGone);
        const MemberModel ali = bed->addMember(u"Ali Raza"_s, u"03001234567"_s, 100);
        const GameModel game = addGame(*ali.id(), 42);
        QSqlQuery db(DatabaseHelper::instance().database());
        if (memberGone)
            MemberDao::instance().hardDelete(*ali.id());
        else
            QVERIFY(db.exec(
                u"CREATE TRIGGER refuse BEFORE UPDATE ON members BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s));

        const SettlementResult result = QCoro::waitFor(bed->games->settle(
            {.ticketId = 42, .mode = LocalPaymentMode::khata, .member = ali, .amount = 300}, bed->members.get()));

        QCOMPARE(result.outcome, SettlementResult::Outcome::failed);
        QVERIFY(result.khataNotCharged);
        QVERIFY(bed->games->error());
        QCOMPARE(GameDao::instance().getById(*game.id())->status(), u"unpaid"_s);
        QVERIFY(!GameDao::instance().getById(*game.id())->paymentMode());
        if (!memberGone)
            QCOMPARE(MemberDao::instance().getById(*ali.id())->currentBalance(), 100.0);
    }

    // Another counter settled the game first: the service refuses ours, the panel says
    // so, nothing is printed, and the game and the member's balance are the service's.
    void ticketSettledElsewherePrintsNothing()
    {
        const MemberModel ali = bed->addMember(u"Ali Raza"_s, u"03001234567"_s, 100);
        MemberDao::instance().markSynced(*ali.id(), 61);
        const GameModel game = addGame(*ali.id(), 42);
        // The game names its table by the service's id: the table is on the service.
        TableDao::instance().markSynced(*table.id(), *table.id());
        ConnectivityService::instance().setOverrideForTesting(true);
        QJsonObject uploaded{{"id", 501},
                             {"server_id", 501},
                             {"table_id", *table.id()},
                             {"start_time", "2025-03-07 19:00:00"},
                             {"end_time", "2025-03-07 20:00:00"},
                             {"game_type", "Snooker"},
                             {"status", "unpaid"}};
        bed->fake->on("POST", QByteArray("/api/gameend/") + QByteArray::number(*table.id()),
                      FakeResponse::json(201, {{"data", uploaded}}));
        bed->fake->on("POST", "/api/settle",
                      FakeResponse::json(409, {{"status", false},
                                               {"message", "Already settled at another counter"},
                                               {"settlement", QJsonObject{{"ticket_id", 9001},
                                                                          {"payment_mode", "cash"},
                                                                          {"game_ids", QJsonArray{501}}}}}));
        bed->fake->on("GET", "/api/all", FakeResponse::json(200, {{"data", QJsonArray{}}}));
        showPanel();

        auto done = std::make_shared<bool>(false);
        keepDone(panel->settle(0), done);
        ConfirmAmountDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownDialog<ConfirmAmountDialog>()) != nullptr);
        QTest::mouseClick(dialog->proceedButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(*done, 8000);

        QCOMPARE(Toast::currentText(), u"Already settled at another counter"_s);
        QVERIFY(!shownDialog<SessionReceiptDialog>());
        QVERIFY(!panel->lastReceipt());
        const GameModel now = *GameDao::instance().getById(*game.id());
        QCOMPARE(now.status(), u"paid"_s);
        QCOMPARE(now.paymentMode().value_or(QString()), u"cash"_s);
        QCOMPARE(now.ticketId().value_or(0), 9001);
        QCOMPARE(MemberDao::instance().getById(*ali.id())->currentBalance(), 100.0);
        QCOMPARE(bed->members->getById(*ali.id())->currentBalance(), 100.0);
        QCOMPARE(MemberRepository::instance().pendingChangeCount(), 0);
        QVERIFY(bed->games->unpaidGames().isEmpty());
    }

    void cashSettlementChargesNobody()
    {
        const MemberModel ali = bed->addMember(u"Ali Raza"_s, u"03001234567"_s, 100);
        const GameModel game = addGame(*ali.id(), 42);
        QVERIFY(QCoro::waitFor(bed->games->settle({.ticketId = 42, .mode = LocalPaymentMode::cash, .amount = 300},
                                                  bed->members.get()))
                    .settled());
        QCOMPARE(GameDao::instance().getById(*game.id())->paymentMode(), std::optional<QString>(u"cash"_s));
        QCOMPARE(MemberDao::instance().getById(*ali.id())->currentBalance(), 100.0);
    }

    // The debit grows the stored balance, not the copy the ticket was opened with:
    // a payment or another settlement in between still counts. The member is shown
    // charged at once, and a game already on no ticket is put on one first.
    void khataDebitGrowsTheStoredBalance()
    {
        const MemberModel ali = bed->addMember(u"Ali Raza"_s, u"03001234567"_s, 100);
        const GameModel game = addGame(*ali.id(), 0);
        QSqlQuery(DatabaseHelper::instance().database()).exec(u"UPDATE games SET ticket_id = NULL"_s);
        MemberDao::instance().update(MemberDao::instance().getById(*ali.id())->copyWith({.currentBalance = 250}));

        const SettlementResult result = QCoro::waitFor(
            bed->games->settle({.gameIds = {*game.id()}, .mode = LocalPaymentMode::khata, .member = ali, .amount = 300},
                               bed->members.get()));
        QVERIFY(result.settled());
        QVERIFY(result.ticketId);
        QCOMPARE(GameDao::instance().getById(*game.id())->ticketId(), result.ticketId);
        QCOMPARE(MemberDao::instance().getById(*ali.id())->currentBalance(), 550.0);
        QCOMPARE(bed->members->getById(*ali.id())->currentBalance(), 550.0);
        QCOMPARE(MemberRepository::instance().pendingChangeCount(), 1);
    }
};

QTEST_MAIN(TestSettlementAtomic)
#include "tst_settlement_atomic.moc"
