#include "core/Clock.h"
#include "core/network/ApiClient.h"
#include "core/network/ConnectivityService.h"
#include "core/session/SessionManager.h"
#include "database/dao/MemberDao.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/MemberRepository.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/ScriptedService.h"
#include "fixtures/TestEnv.h"
#include "providers/MemberProvider.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

QJsonObject serviceMember(qint64 id, const QString &name, double balance, QJsonArray history = {})
{
    return {
        {"id", id}, {"name", name}, {"number", "+923001234567"}, {"current_balance", balance}, {"history_log", history}};
}

int countRequests(const FakeHttpServer &fake, const QByteArray &method, const QByteArray &path)
{
    int n = 0;
    for (const FakeRequest &r : fake.requests())
        n += r.method == method && r.path == path ? 1 : 0;
    return n;
}

} // namespace

// Edits from a form opened earlier, and payments that must be recorded once.
class TestMemberPayments : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedService> m_scripted;
    FakeHttpServer *m_fake = nullptr; // m_scripted's
    std::unique_ptr<MemberProvider> m_provider;

    MemberProvider &provider() { return *m_provider; }
    static MemberRepository &repo() { return MemberRepository::instance(); }
    MemberModel stored(qint64 id) { return *MemberDao::instance().getById(id); }

    // A member the service knows as 11, listed by the provider.
    MemberModel syncedMember(double balance)
    {
        const MemberModel ali = *provider().addMember(QStringLiteral("Ali"), QStringLiteral("+923001234567"));
        QCoro::waitFor(MemberRepository::instance().waitForBackground());
        QSqlQuery query(DatabaseHelper::instance().database());
        query.prepare(
            QStringLiteral("UPDATE members SET server_id = 11, is_synced = 1, current_balance = ? WHERE id = ?"));
        query.addBindValue(balance);
        query.addBindValue(*ali.id());
        if (!query.exec())
            qFatal("cannot mark the member synced");
        QCoro::waitFor(provider().loadMembers(true));
        return provider().members().first();
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
        m_scripted = std::make_unique<ScriptedService>();
        m_fake = &m_scripted->fake();
        ConnectivityService::instance().setOverrideForTesting(false);
        Clock::set(QDateTime(QDate(2025, 3, 7), QTime(18, 30)));
        m_provider = std::make_unique<MemberProvider>();
    }
    void cleanup()
    {
        QCoro::waitFor(MemberRepository::instance().waitForBackground());
        m_provider.reset();
        Clock::reset();
        m_fake = nullptr;
        m_scripted.reset();
        DatabaseHelper::instance().resetForTesting();
        m_env.reset();
    }

    // A debit added while the edit form was open survives a save that did not
    // touch the balance; a typed balance is a correction of what the form showed.
    void editKeepsADebitAddedMeanwhile()
    {
        const MemberModel opened = *provider().addMember(QStringLiteral("Ali"), QString());
        repo().addKhataDebit(*opened.id(), 700); // another table settles on khata

        const auto saved = provider().editMember(opened.copyWith({.name = QStringLiteral("Ali Raza")}), opened);
        QVERIFY(saved);
        QCOMPARE(saved->name(), QStringLiteral("Ali Raza"));
        QCOMPARE(saved->currentBalance(), 700.0);
        QCOMPARE(stored(*opened.id()).currentBalance(), 700.0);
        QCOMPARE(stored(*opened.id()).isSynced(), 0);
        QCOMPARE(provider().members().first().currentBalance(), 700.0);

        const auto typed = provider().editMember(opened.copyWith({.currentBalance = -150}), opened);
        QCOMPARE(typed->currentBalance(), 550.0);
        QCOMPARE(stored(*opened.id()).currentBalance(), 550.0);
    }

    // While one payment is being recorded, a second for the same member sends
    // nothing; another member's payment goes ahead.
    void onePaymentPerMemberAtATime()
    {
        const MemberModel ali = syncedMember(1500);
        ConnectivityService::instance().setOverrideForTesting(true);
        m_fake->on(
            "POST", "/api/members/11/changes",
            FakeResponse::json(200, {{"new_balance", 1000}, {"data", serviceMember(11, "Ali", 1000)}}).after(200));

        QCoro::Task<MemberProvider::PaymentResult> first = provider().receivePayment(ali, 500);
        QVERIFY(provider().isReceivingPayment(ali));
        const auto second = QCoro::waitFor(provider().receivePayment(ali, 500));
        QVERIFY(!second.paid);
        const auto paid = QCoro::waitFor(std::move(first)).paid;
        QVERIFY(paid);
        QCOMPARE(paid->currentBalance(), 1000.0);
        QVERIFY(!provider().isReceivingPayment(ali));
        QCOMPARE(countRequests(*m_fake, "POST", "/api/members/11/changes"), 1);

        // Free again once answered, and when the service is down too (the payment is
        // kept here and sent later).
        m_fake->on("POST", "/api/members/11/changes", FakeResponse::json(500, {{"message", "Down"}}));
        const auto kept = QCoro::waitFor(provider().receivePayment(*paid, 100)).paid;
        QVERIFY(kept);
        QCOMPARE(kept->currentBalance(), 900.0);
        QVERIFY(!provider().isReceivingPayment(ali));
    }

    // The payment landed but its answer did not: it stays here, waiting, and goes
    // again under the same key, so the service books it once and nobody takes the
    // cash a second time.
    void paymentWithALostAnswerGoesAgainUnderItsKey()
    {
        const MemberModel ali = syncedMember(1500);
        ConnectivityService::instance().setOverrideForTesting(true);
        m_fake->enqueue(FakeResponse::json(500, {{"message", "Down"}}));
        const auto taken = QCoro::waitFor(provider().receivePayment(ali, 500)).paid;
        QVERIFY(taken);
        QCOMPARE(provider().members().first().currentBalance(), 1000.0);
        QCOMPARE(repo().pendingChangeCount(), 1);

        const QJsonArray history{QJsonObject{{"date", "2025-03-07 18:30:00"},
                                             {"type", "payment"},
                                             {"amount", 500},
                                             {"description", "Cash"},
                                             {"balance_after", 1000}}};
        m_fake->on("POST", "/api/members/11/changes",
                   FakeResponse::json(200, {{"new_balance", 1000}, {"data", serviceMember(11, "Ali", 1000, history)}}));
        QCOMPARE(QCoro::waitFor(repo().sendPendingChanges()), 1);
        QCOMPARE(m_fake->requests().size(), 2);
        QCOMPARE(m_fake->requests().at(1).header("Idempotency-Key"),
                 m_fake->requests().at(0).header("Idempotency-Key"));
        QCOMPARE(stored(*ali.id()).currentBalance(), 1000.0);
        QCOMPARE(stored(*ali.id()).historyLog().size(), 1);
        QCOMPARE(repo().pendingChangeCount(), 0);
    }

    // A payment that could not be taken answers with the service's copy of the
    // member, so the ledger shows what the service booked before anyone presses
    // again; offline there is none, and nothing is asked.
    void failedPaymentAnswersWithTheServiceCopy_data()
    {
        QTest::addColumn<bool>("online");
        QTest::newRow("online") << true;
        QTest::newRow("offline") << false;
    }
    void failedPaymentAnswersWithTheServiceCopy()
    {
        QFETCH(bool, online);
        const MemberModel ali = syncedMember(1500);
        QSqlQuery query(DatabaseHelper::instance().database());
        QVERIFY(query.exec(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON member_changes BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
        ConnectivityService::instance().setOverrideForTesting(online);
        m_fake->on("GET", "/api/singlemember/11", FakeResponse::json(200, {{"data", serviceMember(11, "Ali", 1000)}}));

        const MemberProvider::PaymentResult result = QCoro::waitFor(provider().receivePayment(ali, 500));
        QVERIFY(!result.paid);
        QVERIFY(!provider().isReceivingPayment(ali));
        QCOMPARE(countRequests(*m_fake, "POST", "/api/members/11/changes"), 0);
        if (online) {
            QVERIFY(result.current);
            QCOMPARE(result.current->currentBalance(), 1000.0);
            QCOMPARE(provider().members().first().currentBalance(), 1000.0);
        } else {
            QVERIFY(!result.current);
            QCOMPARE(m_fake->requests().size(), 0);
            QCOMPARE(provider().members().first().currentBalance(), 1500.0);
        }
    }

    // A change the service has not seen is never overwritten by a refresh;
    // offline or never sent, there is nothing to refresh.
    void refreshKeepsUnsentChanges()
    {
        const MemberModel ali = syncedMember(1500);
        QVERIFY(!QCoro::waitFor(provider().refreshMember(ali))); // offline
        repo().addKhataDebit(*ali.id(), 200);
        ConnectivityService::instance().setOverrideForTesting(true);
        m_fake->on("GET", "/api/singlemember/11", FakeResponse::json(200, {{"data", serviceMember(11, "Ali", 1500)}}));
        const auto kept = QCoro::waitFor(provider().refreshMember(ali));
        QVERIFY(kept);
        QCOMPARE(kept->currentBalance(), 1700.0);
        QCOMPARE(stored(*ali.id()).currentBalance(), 1700.0);

        const MemberModel local = *provider().addMember(QStringLiteral("Sara"), QString());
        QVERIFY(!QCoro::waitFor(provider().refreshMember(local)));
    }
};

QTEST_GUILESS_MAIN(TestMemberPayments)
#include "tst_member_payments.moc"
