// A member's dues and a product's stock against writes that carry an old copy: a
// payment's exchange with the service, and dialogs that save a whole record read
// when they opened. Nothing booked meanwhile may be lost or booked twice.
#include "core/network/ApiClient.h"
#include "core/network/ConnectivityService.h"
#include "core/session/SessionManager.h"
#include "database/dao/MemberDao.h"
#include "database/dao/ProductDao.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/MemberRepository.h"
#include "database/repositories/ProductRepository.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/ScriptedService.h"
#include "fixtures/RunTask.h"
#include "fixtures/TestEnv.h"
#include "providers/MemberProvider.h"
#include "providers/ProductProvider.h"

#include <QJsonArray>
#include <QTest>

#include <chrono>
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
    return *dao().getById(id);
}

// The member as the service returns it after a payment.
QJsonObject serviceMember(double balance)
{
    return {{"id", 12},
            {"name", "Ali"},
            {"number", "03001234567"},
            {"current_balance", balance},
            {"history_log", QJsonArray{QJsonObject{{"date", "2025-03-07 12:00:00"},
                                                   {"type", "payment"},
                                                   {"amount", 500},
                                                   {"description", "Cash payment received"},
                                                   {"balance_after", balance}}}}};
}

FakeResponse paymentAnswer(double balance)
{
    return FakeResponse::json(200, {{"status", true}, {"new_balance", balance}, {"data", serviceMember(balance)}});
}

} // namespace

class TestMemberMoney : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedService> m_scripted;
    FakeHttpServer *m_fake = nullptr; // m_scripted's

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

    QList<QByteArray> paymentKeys()
    {
        QList<QByteArray> keys;
        for (const FakeRequest &r : m_fake->requests())
            if (r.path == "/api/members/12/changes")
                keys.append(r.header("Idempotency-Key"));
        return keys;
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
        m_scripted = std::make_unique<ScriptedService>(ScriptedService::SignedIn | ScriptedService::Online);
        m_fake = &m_scripted->fake();
        QVERIFY(m_fake->isListening());
    }
    void cleanup()
    {
        QCoro::waitFor(repo().waitForBackground());
        QCoro::waitFor(ProductRepository::instance().waitForBackground());
        m_fake = nullptr;
        m_scripted.reset();
        DatabaseHelper::instance().resetForTesting();
        m_env.reset();
    }

    // ── Payments ─────────────────────────────────────────────────────────────

    // The payment's answer carries the member: no second request is needed to show
    // the service's balance and ledger.
    void paymentUsesTheMemberItsAnswerCarries()
    {
        const qint64 id = syncedMember();
        m_fake->on("POST", "/api/members/12/changes", paymentAnswer(500));
        m_fake->on("GET", "/api/singlemember/12", FakeResponse::raw(500, "<html>down</html>"));
        MemberProvider members;
        QCoro::waitFor(members.loadMembers());

        const auto paid = QCoro::waitFor(members.receivePayment(stored(id), 500)).paid;

        QVERIFY(paid);
        QCOMPARE(paid->currentBalance(), 500.0);
        QCOMPARE(stored(id).currentBalance(), 500.0);
        QCOMPARE(stored(id).historyLog().size(), 1);
        QCOMPARE(stored(id).isSynced(), 1);
        QCOMPARE(members.getById(id)->currentBalance(), 500.0);
    }

    // What happens here while the payment is on its way stays: a khata debit is
    // kept on top of the service's balance (and sent after it); a member deleted
    // meanwhile is not brought back.
    void changesDuringThePaymentStay_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("khata debit") << "debit";
        QTest::newRow("deleted") << "deleted";
    }
    void changesDuringThePaymentStay()
    {
        QFETCH(QString, meanwhile);
        const qint64 id = syncedMember();
        m_fake->on("POST", "/api/members/12/changes", paymentAnswer(500).after(300));

        auto payment = repo().addPayment(stored(id), 500);
        QVERIFY(m_fake->waitForRequests(1));
        // The sender at work takes the debit next; the service then has both.
        m_fake->on("POST", "/api/members/12/changes", paymentAnswer(700));
        if (meanwhile == QLatin1String("debit"))
            repo().addKhataDebit(id, 200);
        else
            dao().softDelete(id);
        const auto result = QCoro::waitFor(detail::captureTask(std::move(payment)));
        QVERIFY2(!result.threw, qPrintable(result.error));

        const MemberModel now = stored(id);
        if (meanwhile == QLatin1String("debit")) {
            QCOMPARE(now.currentBalance(), 700.0); // 1000 - 500 paid + 200 charged meanwhile
            QCOMPARE(m_fake->requests().size(), 2); // the debit went out after the payment
            QCOMPARE(m_fake->requests().at(1).json().value("kind").toString(), QStringLiteral("debit"));
            QCOMPARE(repo().pendingChangeCount(), 0);
            QCOMPARE(now.historyLog().size(), 1); // the service's ledger
            QCOMPARE(now.isDeleted(), 0);
        } else {
            QCOMPARE(now.isDeleted(), 1);
            QCOMPARE(now.currentBalance(), 500.0); // as the service has it
        }
    }

    // The first attempt's answer came too late: the payment stays here and goes
    // again under the same key, so the service books it once. A new payment (of the
    // same sum or another, whenever) has a key of its own.
    void retriedPaymentCarriesTheSameKey()
    {
        const qint64 id = syncedMember();
        ApiClient::instance().setTimeout(std::chrono::milliseconds(200));
        m_fake->on("POST", "/api/members/12/changes", paymentAnswer(500).after(600));
        QVERIFY(runTask(repo().addPayment(stored(id), 500)).value.value_or(std::nullopt));
        QCOMPARE(repo().pendingChangeCount(), 1);
        QTest::qWait(500);

        m_fake->on("POST", "/api/members/12/changes", paymentAnswer(500));
        QVERIFY(runTask(repo().addPayment(stored(id), 500)).value.value_or(std::nullopt)); // the retry goes first
        QVERIFY(runTask(repo().addPayment(stored(id), 500)).value.value_or(std::nullopt));
        m_fake->on("POST", "/api/members/12/changes", paymentAnswer(500).after(600));
        QVERIFY(runTask(repo().addPayment(stored(id), 300)).value.value_or(std::nullopt));

        const QList<QByteArray> keys = paymentKeys();
        QCOMPARE(keys.size(), 5);
        QVERIFY(!keys.at(0).isEmpty());
        QCOMPARE(keys.at(1), keys.at(0));
        QVERIFY(keys.at(2) != keys.at(1));
        QVERIFY(keys.at(3) != keys.at(2));
        QVERIFY(keys.at(4) != keys.at(3));
        QCOMPARE(repo().pendingChangeCount(), 1); // the last one, unanswered
    }

    // ── Dialogs that save a whole copy ──────────────────────────────────────

    void memberEditKeepsTheBalanceStoredMeanwhile()
    {
        ConnectivityService::instance().setOverrideForTesting(false);
        MemberProvider members;
        const MemberModel opened = *members.addMember(QStringLiteral("Ali"), QStringLiteral("03001234567"));
        repo().addKhataDebit(*opened.id(), 150); // a settlement while the dialog is open

        const auto renamed = members.editMember(opened.copyWith({.name = QStringLiteral("Ali Khan")}), opened);
        QVERIFY(renamed);
        QCOMPARE(stored(*opened.id()).name(), QStringLiteral("Ali Khan"));
        QCOMPARE(stored(*opened.id()).currentBalance(), 150.0);
        QCOMPARE(members.getById(*opened.id())->currentBalance(), 150.0);

        // A balance the operator typed is a correction of what the dialog showed (0 → 40).
        members.editMember(opened.copyWith({.currentBalance = 40}), opened);
        QCOMPARE(stored(*opened.id()).currentBalance(), 190.0);
    }

    void productEditKeepsTheStockStoredMeanwhile()
    {
        ConnectivityService::instance().setOverrideForTesting(false);
        ProductProvider products;
        const ProductModel opened = *products.addProduct(QStringLiteral("Drinks"), QStringLiteral("Cola"), 10, 80);
        products.editProduct(opened.copyWith({.quantity = 8})); // two sold into a game meanwhile

        products.editProduct(opened.copyWith({.cost = 90}), opened);
        QCOMPARE(ProductDao::instance().getById(*opened.id())->quantity(), 8);
        QCOMPARE(ProductDao::instance().getById(*opened.id())->cost(), 90.0);
        QCOMPARE(products.getById(*opened.id())->quantity(), 8);

        // Restocked in the dialog opened on 10: the 20 added count on top of what the
        // store holds now, not in place of the two sold meanwhile.
        products.editProduct(opened.copyWith({.quantity = 30}), opened);
        QCOMPARE(ProductDao::instance().getById(*opened.id())->quantity(), 28);
    }
};

QTEST_GUILESS_MAIN(TestMemberMoney)
#include "tst_member_money.moc"
