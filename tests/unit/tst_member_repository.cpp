// Member specifics: the service's member as stored, and the balance, which moves
// only by changes (debits, payments, corrections) stored here first and sent once,
// in order, each with a key of its own.
#include "core/network/ApiClient.h"
#include "core/network/ConnectivityService.h"
#include "core/network/IdempotencyKey.h"
#include "core/session/SessionManager.h"
#include "database/dao/DaoSql.h"
#include "database/dao/MemberChangeDao.h"
#include "database/dao/MemberDao.h"
#include "database/dao/SyncNoticeDao.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/MemberRepository.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/RunTask.h"
#include "fixtures/TestEnv.h"

#include <QJsonArray>
#include <QTest>

#include <memory>

namespace {

MemberRepository &repo()
{
    return MemberRepository::instance();
}
MemberDao &dao()
{
    return MemberDao::instance();
}

// A missing row comes back as a default member, so a comparison on it fails on its values instead
// of dereferencing an empty optional. Each call reads the row again: a model taken before a change
// keeps the old values.
MemberModel stored(qint64 id)
{
    const auto m = dao().getById(id);
    return m ? *m : MemberModel();
}

// The member as the service lists it. The id is the 12 that syncedMember() stores as server id,
// which is how a reply finds its local row. The one history entry lets a test see that the
// service's ledger arrived, since a member made here starts with none.
QJsonObject serviceMember(double balance)
{
    return {{"id", 12},
            {"name", "Ali"},
            {"number", "03001234567"},
            {"current_balance", balance},
            {"history_log", QJsonArray{QJsonObject{{"date", "2025-03-07"},
                                                   {"type", "payment"},
                                                   {"amount", 500},
                                                   {"description", "Cash"},
                                                   {"balance_after", balance}}}},
            {"created_at", "2025-03-01T10:00:00.000000Z"},
            {"updated_at", "2025-03-07T12:00:00.000000Z"}};
}

} // namespace

// Repository, DAOs, session and connectivity are process-wide singletons, so the tests share them.
// init() and cleanup() run around each test, and around each data row, to give it a database,
// session and fake service of its own.
class TestMemberRepository : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    // Made anew for each test, so requests() counts only what that test sent.
    std::unique_ptr<FakeHttpServer> m_fake;

    // A member the service holds (server id 12) with a balance of 1000, synced.
    qint64 syncedMember()
    {
        // Offline while the member is made, so no create request reaches the fake and request
        // counts start at zero.
        ConnectivityService::instance().setOverrideForTesting(false);
        const qint64 id = *repo().createMember(QStringLiteral("Ali"), QStringLiteral("03001234567")).id();
        QCoro::waitFor(repo().waitForBackground());
        // The balance is written through the DAO, past the repository, so the 1000 leaves no row
        // in member_changes and changes(id) starts empty.
        dao().update(stored(id).copyWith({.currentBalance = 1000.0}));
        // Comes after the update, which writes a copy of the row read while it had no server id
        // yet.
        dao().markSynced(id, 12);
        ConnectivityService::instance().setOverrideForTesting(true);
        return id;
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        // The database path is set before the session is started, so nothing opens a database
        // outside this test's own directory.
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
        QCoro::waitFor(SessionManager::instance().init());
        // The 7 is the club id that new and pulled members are expected to carry.
        QCoro::waitFor(SessionManager::instance().saveSession(QStringLiteral("owner@club.pk"), QStringLiteral("admin"),
                                                              QStringLiteral("tok-1"), 7, QStringLiteral("Owner")));
        ApiClient::instance().resetSettingsForTesting();
        m_fake = std::make_unique<FakeHttpServer>();
        QVERIFY(m_fake->isListening());
        // The client's settings are reset before the fake is put in the service's place, so the
        // reset cannot undo it.
        m_fake->useAsService();
        ConnectivityService::instance().setOverrideForTesting(true);
    }
    void cleanup()
    {
        // Background work may still use the fake server and the database, so it has to finish
        // before either is taken down. The environment goes last because the database file lies
        // under its path.
        QCoro::waitFor(repo().waitForBackground());
        ConnectivityService::instance().setOverrideForTesting(std::nullopt);
        m_fake.reset();
        DatabaseHelper::instance().resetForTesting();
        m_env.reset();
    }

    void newMemberStartsAtZeroWithNoHistory()
    {
        ConnectivityService::instance().setOverrideForTesting(false);
        const MemberModel m = repo().createMember(QStringLiteral("Sana"), QString());
        QCOMPARE(stored(*m.id()).currentBalance(), 0.0);
        QVERIFY(stored(*m.id()).historyLog().isEmpty());
        // The club comes from the saved session; createMember() is given only a name and a number.
        QCOMPARE(stored(*m.id()).snookerClubId(), std::optional<qint64>(7));
        QCOMPARE(stored(*m.id()).isDeleted(), 0);
    }

    // A ledger may arrive as a list or as JSON text. In the "absent" row the key is still in the
    // map, with an invalid value; unreadable text likewise gives an empty ledger and does not fail
    // the read.
    void memberFromServer_data()
    {
        QTest::addColumn<QVariant>("history");
        QTest::addColumn<int>("entries");
        QTest::newRow("list") << QVariant(QVariantList{QVariantMap{{"type", "payment"}, {"amount", 5}}}) << 1;
        QTest::newRow("text") << QVariant(QStringLiteral(R"([{"type":"debit","amount":5}])")) << 1;
        QTest::newRow("absent") << QVariant() << 0;
        QTest::newRow("unreadable text") << QVariant(QStringLiteral("{oops")) << 0;
    }
    void memberFromServer()
    {
        QFETCH(QVariant, history);
        QFETCH(int, entries);
        // Id and balance are texts here and must be parsed. The 4 is the local id and stays apart
        // from the service's 12.
        QVariantMap item{{"id", "12"}, {"name", "Ali"}, {"current_balance", "250.5"}, {"history_log", history}};
        const MemberModel m = MemberRepository::memberFromServer(item, 4);
        QCOMPARE(m.id(), std::optional<qint64>(4));
        QCOMPARE(m.serverId(), std::optional<qint64>(12));
        QCOMPARE(m.snookerClubId(), std::optional<qint64>(7));
        QCOMPARE(m.currentBalance(), 250.5);
        QCOMPARE(m.historyLog().size(), entries);
        QCOMPARE(m.isSynced(), 1);
        QCOMPARE(m.isDeleted(), 0);
        // An id that does not parse reads as 0, not as absent: for an absent one value_or(1) would
        // give 1 and the check would fail.
        QVERIFY(!MemberRepository::memberFromServer({{"id", "x"}, {"name", "Ali"}, {"current_balance", 0}})
                     .serverId()
                     .value_or(1));
    }

    void firstLoadRevivesADeletedMember()
    {
        // The row is deleted only locally while the service still lists member 12. The pull must
        // bring back the same row, with the same local id and the balance 300 in place of 1000; a
        // size of 1 shows that no second row was made for it.
        const qint64 id = syncedMember();
        dao().softDelete(id);
        m_fake->on("GET", "/api/allmembers", FakeResponse::json(200, {{"data", QJsonArray{serviceMember(300)}}}));
        const QList<MemberModel> members = QCoro::waitFor(repo().getMembers());
        QCOMPARE(members.size(), 1);
        QCOMPARE(members.first().id(), std::optional<qint64>(id));
        QCOMPARE(members.first().currentBalance(), 300.0);
    }

    // The changes of the member as this counter keeps them: kind, move in paisa, state.
    static QStringList changes(qint64 id)
    {
        // Read straight from the table, so a test sees what was recorded and not what the
        // repository reports. Amounts are signed and in hundredths: a payment of 500 is "-50000",
        // a debit of 460 is "46000". The order by id shows the order in which changes were
        // recorded.
        QSqlQuery q = daosql::run(
            QStringLiteral("SELECT kind, amount_paisa, state FROM member_changes WHERE member_id = ? ORDER BY id"),
            {id});
        QStringList list;
        while (q.next())
            list << QStringLiteral("%1 %2 %3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return list;
    }
    static FakeResponse booked(double balance)
    {
        // The balance stands in the reply twice, on its own and inside the member, and both agree.
        return FakeResponse::json(200, {{"status", true}, {"new_balance", balance}, {"data", serviceMember(balance)}});
    }

    // All three rows must end with the same balance here; they differ only in whether the change
    // could go out. Being online is not enough: a member without a server id has no address to
    // post to, so its payment waits.
    void paymentIsTakenHereFirst_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("onService");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("requests");
        QTest::newRow("offline") << false << true << QStringList{"payment -50000 pending"} << 0;
        QTest::newRow("not on the service yet") << true << false << QStringList{"payment -50000 pending"} << 0;
        QTest::newRow("online") << true << true << QStringList{"payment -50000 sent"} << 1;
    }
    void paymentIsTakenHereFirst()
    {
        QFETCH(bool, online);
        QFETCH(bool, onService);
        QFETCH(QStringList, expected);
        QFETCH(int, requests);
        qint64 id = 0;
        if (onService) {
            id = syncedMember();
        } else {
            // Offline until its background work is done, so the member still has no server id when
            // the payment is taken.
            ConnectivityService::instance().setOverrideForTesting(false);
            id = *repo().createMember(QStringLiteral("Ali"), QString()).id();
            QCoro::waitFor(repo().waitForBackground());
            dao().update(stored(id).copyWith({.currentBalance = 1000.0}));
        }
        // Registered for the offline rows too, so a request that should not be sent would get an
        // ordinary answer and show up in the count.
        m_fake->on("POST", "/api/members/12/changes", booked(500));
        ConnectivityService::instance().setOverrideForTesting(online);

        const auto r = runTask(repo().addPayment(stored(id), 500));
        QVERIFY2(!r.threw, qPrintable(r.error));
        // Two layers: the value of the finished task, and the optional member the task itself
        // returns. Hence the double dereference below.
        QVERIFY(r.value->has_value());
        QCOMPARE(stored(id).currentBalance(), 500.0);
        // The member handed back matches the row as it stands after any sending, the service's
        // ledger included.
        QCOMPARE(**r.value, stored(id));
        QCOMPARE(changes(id), expected);
        QCOMPARE(m_fake->requests().size(), requests);
        if (requests) {
            const FakeRequest sent = m_fake->requests().first();
            // The service gets a positive amount and reads the direction from the kind, while the
            // stored change is -50000.
            QCOMPARE(sent.json().value("kind").toString(), QStringLiteral("payment"));
            QCOMPARE(sent.json().value("amount").toDouble(), 500.0);
            QVERIFY(sent.header("Idempotency-Key").contains(":member_change:"));
            QCOMPARE(stored(id).historyLog().size(), 1); // the service's ledger came back with it
        }
    }

    // Every press of the button is a payment of its own; a payment whose sending failed
    // goes out again under its own key. Changes go in the order they were made.
    void eachChangeKeepsItsKeyAndItsPlace()
    {
        const qint64 id = syncedMember();
        ConnectivityService::instance().setOverrideForTesting(false);
        // From 1000: +460 makes 1460, and two payments of 500 bring it to 460. The payments are
        // equal on purpose, so only their keys tell them apart.
        repo().addKhataDebit(id, 460);
        QVERIFY(runTask(repo().addPayment(stored(id), 500)).value->has_value());
        QVERIFY(runTask(repo().addPayment(stored(id), 500)).value->has_value());
        QCOMPARE(stored(id).currentBalance(), 460.0);

        ConnectivityService::instance().setOverrideForTesting(true);
        // The first reply books the debit (1000 + 460 = 1460), the second turns the first payment
        // away for now. Sending stops there: the second payment must not overtake the first, so it
        // is not tried in this round. The result, 1, counts the changes booked.
        m_fake->enqueue(booked(1460));
        m_fake->enqueue(FakeResponse::json(503, {{"message", "Busy"}}));
        QCOMPARE(QCoro::waitFor(repo().sendPendingChanges()), 1);
        QCOMPARE(changes(id), (QStringList{"debit 46000 sent", "payment -50000 pending", "payment -50000 pending"}));
        // The service's balance with what is still to go.
        QCOMPARE(stored(id).currentBalance(), 460.0);

        m_fake->on("POST", "/api/members/12/changes", booked(960));
        QCOMPARE(QCoro::waitFor(repo().sendPendingChanges()), 2);
        const QList<FakeRequest> sent = m_fake->requests();
        // Two requests from each round: 0 is the debit, 1 the payment that got 503, 2 its retry, 3
        // the second payment.
        QCOMPARE(sent.size(), 4);
        QCOMPARE(sent.at(0).json().value("kind").toString(), QStringLiteral("debit"));
        QCOMPARE(sent.at(0).json().value("amount").toDouble(), 460.0);
        // The retry carries the key of the attempt it repeats; the second payment its own.
        QCOMPARE(sent.at(2).header("Idempotency-Key"), sent.at(1).header("Idempotency-Key"));
        QVERIFY(sent.at(3).header("Idempotency-Key") != sent.at(2).header("Idempotency-Key"));
        QCOMPARE(changes(id), (QStringList{"debit 46000 sent", "payment -50000 sent", "payment -50000 sent"}));
        QCOMPARE(repo().pendingChangeCount(), 0);
    }

    // A change the service refuses is taken off the balance shown; nothing else is.
    void refusedChangeLeavesTheServicesBalance()
    {
        // A 422 is final, unlike a 503: the change becomes "refused" and is not kept for another
        // try. The balance drops to 700 when the payment is taken and returns to 1000, and
        // addPayment() does not throw.
        const qint64 id = syncedMember();
        m_fake->on("POST", "/api/members/12/changes",
                   FakeResponse::json(422, {{"message", "The amount must be greater than 0."}}));
        const auto r = runTask(repo().addPayment(stored(id), 300));
        QVERIFY2(!r.threw, qPrintable(r.error));
        QCOMPARE(changes(id), QStringList{"payment -30000 refused"});
        QCOMPARE(stored(id).currentBalance(), 1000.0);
    }

    // Another counter deleted the member while a debit made here was on its way. The
    // khata is not dropped: the member is made on the service again (under the key it was
    // first made with) and the debit booked on it, and the staff are told.
    void khataOfAMemberDeletedElsewhereBringsTheMemberBack()
    {
        const qint64 id = syncedMember();
        ConnectivityService::instance().setOverrideForTesting(false);
        repo().addKhataDebit(id, 250);
        ConnectivityService::instance().setOverrideForTesting(true);
        // The chain to follow: the debit gets 404 at member 12, the create answers with id 30, and
        // the same debit is then posted to member 30.
        m_fake->on("POST", "/api/members/12/changes", FakeResponse::json(404, {{"message", "Member not found."}}));
        m_fake->on("POST", "/api/memcreate", FakeResponse::json(201, {{"data", QJsonObject{{"id", 30}}}}));
        QJsonObject again = serviceMember(1250);
        again.insert("id", 30);
        m_fake->on("POST", "/api/members/30/changes",
                   FakeResponse::json(200, {{"status", true}, {"new_balance", 1250}, {"data", again}}));
        m_fake->on("GET", "/api/allmembers", FakeResponse::json(200, {{"data", QJsonArray{again}}}));

        QCoro::waitFor(repo().syncWithServer());

        // The local id stays and only the server id moves from 12 to 30, so the debit recorded
        // under the local id still belongs to the member.
        QCOMPARE(stored(id).serverId(), std::optional<qint64>(30));
        QCOMPARE(stored(id).isSynced(), 1);
        QCOMPARE(changes(id), QStringList{"debit 25000 sent"});
        const QList<FakeRequest> sent = m_fake->requests();
        // Looked up by path, so the test does not depend on how many requests came before the
        // create.
        const auto madeAgain = std::find_if(sent.cbegin(), sent.cend(),
                                            [](const FakeRequest &r) { return r.path == "/api/memcreate"; });
        QVERIFY(madeAgain != sent.cend());
        // The key is built from the local id, which the deletion on the service does not change;
        // that is why the second create carries the same one.
        QCOMPARE(madeAgain->header("Idempotency-Key"), idempotency::keyFor(QStringLiteral("member"), id).toUtf8());
        QCOMPARE(sent.last().path, QByteArray("/api/members/30/changes"));
        QCOMPARE(repo().pendingChangeCount(), 0);
        const auto notices = SyncNoticeDao::instance().latest(5);
        QCOMPARE(notices.size(), 1);
        QVERIFY2(notices.first().text.startsWith(QStringLiteral("Member “Ali” was deleted at another counter")),
                 qPrintable(notices.first().text));
    }

    // The edit dialog showed 1000; a debit of 100 came in while it was open; the
    // operator typed 900: a correction of −100 on top of what is stored now.
    void editedBalanceIsACorrection()
    {
        const qint64 id = syncedMember();
        ConnectivityService::instance().setOverrideForTesting(false);
        // What the dialog showed. The repository needs it beside the edited member to tell what
        // the operator changed from what moved in the meantime.
        const MemberModel opened = stored(id);
        repo().addKhataDebit(id, 100);
        const MemberModel saved = repo().updateMember(opened.copyWith({.currentBalance = 900.0}), opened);
        // Stored is 1100 after the debit; 900 - 1000 = -100 on top makes 1000. Writing the typed
        // 900 outright would lose the debit.
        QCOMPARE(saved.currentBalance(), 1000.0);
        QCOMPARE(stored(id).currentBalance(), 1000.0);
        QCOMPARE(changes(id), (QStringList{"debit 10000 pending", "correction -10000 pending"}));
        // Only the balance changed: the profile needs no sending.
        QCOMPARE(stored(id).isSynced(), 1);
        // A field left as it showed books nothing.
        repo().updateMember(opened.copyWith({.name = QStringLiteral("Ali Khan")}), opened);
        // The edited balance equals the one shown, so the difference is 0 and no third change is
        // recorded. The new name does have to be sent, so the member is no longer marked synced.
        QCOMPARE(changes(id).size(), 2);
        QCOMPARE(stored(id).isSynced(), 0);
        QCOMPARE(stored(id).currentBalance(), 1000.0);
    }

    // A pull stores the service's balance with this counter's unsent changes on top,
    // and a profile update sends no balance.
    void pullKeepsUnsentChanges()
    {
        const qint64 id = syncedMember();
        ConnectivityService::instance().setOverrideForTesting(false);
        repo().addKhataDebit(id, 250);
        ConnectivityService::instance().setOverrideForTesting(true);
        // A change the service cannot take now does not stop the sync: the pull still runs and
        // stores 700 + 250 = 950. Taking the 700 alone would drop the debit from view until it is
        // sent.
        m_fake->on("POST", "/api/members/12/changes", FakeResponse::json(503, {{"message", "Busy"}}));
        m_fake->on("GET", "/api/allmembers", FakeResponse::json(200, {{"data", QJsonArray{serviceMember(700)}}}));
        QCoro::waitFor(repo().syncWithServer());
        QCOMPARE(stored(id).currentBalance(), 950.0);
        QCOMPARE(changes(id), QStringList{"debit 25000 pending"});
    }

    // A member made before balances moved by changes, never sent, with dues on its row:
    // the dues follow the create as its opening balance.
    void createdWithDuesSendsThemAsOpening()
    {
        ConnectivityService::instance().setOverrideForTesting(false);
        const qint64 id = *repo().createMember(QStringLiteral("Old Row"), QString()).id();
        QCoro::waitFor(repo().waitForBackground());
        // Written past the repository, so these 300 have no change behind them; only the 200 below
        // is recorded.
        dao().update(stored(id).copyWith({.currentBalance = 300.0}));
        repo().addKhataDebit(id, 200);
        ConnectivityService::instance().setOverrideForTesting(true);
        QCoro::waitFor(repo().waitForBackground());
        m_fake->on("POST", "/api/memcreate", FakeResponse::json(201, {{"data", QJsonObject{{"id", 12}}}}));
        m_fake->on("POST", "/api/members/12/changes", booked(500));
        m_fake->on("GET", "/api/allmembers", FakeResponse::json(200, {{"data", QJsonArray{serviceMember(500)}}}));
        QCoro::waitFor(repo().syncWithServer());
        // The opening is the balance that no change explains: 500 stored less the 200 waiting is
        // 300. It is recorded during the sync, after the debit, and so is listed second.
        QCOMPARE(changes(id), (QStringList{"debit 20000 sent", "opening 30000 sent"}));
        // The first request is the create. It leaves the balance out, since the dues travel as
        // changes and would otherwise count twice.
        QCOMPARE(m_fake->requests().at(0).json().contains("current_balance"), false);
        QCOMPARE(stored(id).currentBalance(), 500.0);
    }
};

// Gives the tests a QCoreApplication, enough for the event loop that the network calls need, with
// no display.
QTEST_GUILESS_MAIN(TestMemberRepository)
#include "tst_member_repository.moc"
