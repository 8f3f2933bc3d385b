// Member specifics: the service's member as stored, and payments, which need the
// service and replace the local row with its copy.
#include "core/network/ApiClient.h"
#include "core/network/ConnectivityService.h"
#include "core/session/SessionManager.h"
#include "database/dao/MemberDao.h"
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

MemberModel stored(qint64 id)
{
    const auto m = dao().getById(id);
    return m ? *m : MemberModel();
}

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

class TestMemberRepository : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FakeHttpServer> m_fake;

    // A member the service holds (server id 12) with a balance of 1000, synced.
    qint64 syncedMember()
    {
        ConnectivityService::instance().setOverrideForTesting(false);
        const qint64 id = *repo().createMember(QStringLiteral("Ali"), QStringLiteral("03001234567")).id();
        QCoro::waitFor(repo().waitForBackground());
        dao().update(stored(id).copyWith({.currentBalance = 1000.0}));
        dao().markSynced(id, 12);
        ConnectivityService::instance().setOverrideForTesting(true);
        return id;
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
        QCoro::waitFor(SessionManager::instance().init());
        QCoro::waitFor(SessionManager::instance().saveSession(QStringLiteral("owner@club.pk"), QStringLiteral("admin"),
                                                              QStringLiteral("tok-1"), 7, QStringLiteral("Owner")));
        ApiClient::instance().resetSettingsForTesting();
        m_fake = std::make_unique<FakeHttpServer>();
        QVERIFY(m_fake->isListening());
        m_fake->useAsService();
        ConnectivityService::instance().setOverrideForTesting(true);
    }
    void cleanup()
    {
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
        QCOMPARE(stored(*m.id()).snookerClubId(), std::optional<qint64>(7));
        QCOMPARE(stored(*m.id()).isDeleted(), 0);
    }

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
        QVariantMap item{{"id", "12"}, {"name", "Ali"}, {"current_balance", "250.5"}, {"history_log", history}};
        const MemberModel m = MemberRepository::memberFromServer(item, 4);
        QCOMPARE(m.id(), std::optional<qint64>(4));
        QCOMPARE(m.serverId(), std::optional<qint64>(12));
        QCOMPARE(m.snookerClubId(), std::optional<qint64>(7));
        QCOMPARE(m.currentBalance(), 250.5);
        QCOMPARE(m.historyLog().size(), entries);
        QCOMPARE(m.isSynced(), 1);
        QCOMPARE(m.isDeleted(), 0);
        QVERIFY(!MemberRepository::memberFromServer({{"id", "x"}, {"name", "Ali"}, {"current_balance", 0}})
                     .serverId()
                     .value_or(1));
    }

    void firstLoadRevivesADeletedMember()
    {
        const qint64 id = syncedMember();
        dao().softDelete(id);
        m_fake->on("GET", "/api/allmembers", FakeResponse::json(200, {{"data", QJsonArray{serviceMember(300)}}}));
        const QList<MemberModel> members = QCoro::waitFor(repo().getMembers());
        QCOMPARE(members.size(), 1);
        QCOMPARE(members.first().id(), std::optional<qint64>(id));
        QCOMPARE(members.first().currentBalance(), 300.0);
    }

    void addPaymentNeedsTheService_data()
    {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("onService");
        QTest::newRow("offline") << false << true;
        QTest::newRow("not on the service yet") << true << false;
    }
    void addPaymentNeedsTheService()
    {
        QFETCH(bool, online);
        QFETCH(bool, onService);
        qint64 id = 0;
        if (onService) {
            id = syncedMember();
        } else {
            ConnectivityService::instance().setOverrideForTesting(false);
            id = *repo().createMember(QStringLiteral("Ali"), QString()).id();
            QCoro::waitFor(repo().waitForBackground());
            ConnectivityService::instance().setOverrideForTesting(true);
        }
        ConnectivityService::instance().setOverrideForTesting(online);
        const MemberModel before = stored(id);
        const auto r = runTask(repo().addPayment(before, 500));
        QVERIFY(!r.threw);
        QVERIFY(!r.value->has_value());
        QCOMPARE(stored(id), before);
        QVERIFY(m_fake->requests().isEmpty());
    }

    void addPaymentStoresTheServicesCopy()
    {
        const qint64 id = syncedMember();
        m_fake->on("POST", "/api/paymentmem/12", FakeResponse::json(200, {{"new_balance", 500}}));
        m_fake->on("GET", "/api/singlemember/12", FakeResponse::json(200, {{"data", serviceMember(500)}}));

        const auto r = runTask(repo().addPayment(stored(id), 500));
        QVERIFY2(!r.threw, qPrintable(r.error));
        QVERIFY(r.value->has_value());
        QCOMPARE(m_fake->requests().size(), 2);
        QCOMPARE(m_fake->requests().first().json().value("amount").toDouble(), 500.0);
        QCOMPARE(stored(id).currentBalance(), 500.0);
        QCOMPARE(stored(id).historyLog().size(), 1);
        QCOMPARE(stored(id).isSynced(), 1);
        QCOMPARE(**r.value, stored(id));
    }

    // A khata debit written here (balance raised, row unsent) must reach the
    // service before the payment, or the service's copy would wipe it out.
    void addPaymentSendsAPendingDebitFirst()
    {
        const qint64 id = syncedMember();
        dao().update(stored(id).copyWith({.currentBalance = 1460.0, .isSynced = 0})); // the debit
        m_fake->on("PUT", "/api/updatemem/12", FakeResponse::json(200, {{"status", true}}));
        m_fake->on("POST", "/api/paymentmem/12", FakeResponse::json(200, {{"new_balance", 960}}));
        m_fake->on("GET", "/api/singlemember/12", FakeResponse::json(200, {{"data", serviceMember(960)}}));

        const auto r = runTask(repo().addPayment(stored(id), 500));
        QVERIFY2(!r.threw, qPrintable(r.error));
        QCOMPARE(m_fake->requests().size(), 3);
        QCOMPARE(m_fake->requests().at(0).method, QByteArray("PUT"));
        QCOMPARE(m_fake->requests().at(0).json().value("current_balance").toDouble(), 1460.0);
        QCOMPARE(m_fake->requests().at(1).path, QByteArray("/api/paymentmem/12"));
        QCOMPARE(stored(id).currentBalance(), 960.0);
    }

    // When the pending debit cannot be sent, no payment is recorded and the local
    // debit stays.
    void addPaymentStopsWhenThePendingDebitIsRefused()
    {
        const qint64 id = syncedMember();
        dao().update(stored(id).copyWith({.currentBalance = 1460.0, .isSynced = 0}));
        m_fake->on("PUT", "/api/updatemem/12", FakeResponse::json(500, {{"message", "Down"}}));

        const auto r = runTask(repo().addPayment(stored(id), 500));
        QVERIFY(r.threw);
        QCOMPARE(r.error, QStringLiteral("Down"));
        QCOMPARE(m_fake->requests().size(), 1);
        QCOMPARE(stored(id).currentBalance(), 1460.0);
        QCOMPARE(stored(id).isSynced(), 0);
    }

    void addPaymentPassesServiceErrorsOn()
    {
        const qint64 id = syncedMember();
        m_fake->on("POST", "/api/paymentmem/12", FakeResponse::json(422, {{"message", "Amount too large"}}));
        const auto r = runTask(repo().addPayment(stored(id), 5000));
        QVERIFY(r.threw);
        QCOMPARE(r.error, QStringLiteral("Amount too large"));
        QCOMPARE(stored(id).currentBalance(), 1000.0);
    }
};

QTEST_GUILESS_MAIN(TestMemberRepository)
#include "tst_member_repository.moc"
