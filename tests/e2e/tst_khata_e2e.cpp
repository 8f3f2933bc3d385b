/*
 * Takes one member's khata through a dropped connection and checks that the local balance, the
 * count of pending changes and the running service's ledger agree. The service is started once for
 * the class, while each test opens and signs in its own device. Connectivity is switched by an
 * override, so the service itself keeps running during the offline part.
 */
#include "core/network/ConnectivityService.h"
#include "core/session/SessionManager.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/MemberRepository.h"
#include "fixtures/LiveClub.h"
#include "fixtures/RunTask.h"
#include "services/MemberService.h"

#include <QCoroTask>
#include <QTest>

#include <memory>

// A member's khata against a running club service.
class TestKhataE2E : public QObject
{
    Q_OBJECT

    LiveClub club;

    static std::optional<MemberModel> local(qint64 id)
    {
        // Asks the repository again on each call, so a check made after a change doesn't look at
        // an older copy.
        const auto members = runTask(MemberRepository::instance().getMembers());
        for (const MemberModel &m : *members.value)
            if (m.id() == id)
                return m;
        return std::nullopt;
    }

private slots:
    void initTestCase() { QVERIFY2(club.startService(), qPrintable(club.error())); }
    void cleanupTestCase() { club.stopService(); }

    void init()
    {
        QVERIFY(club.openDevice());
        QVERIFY(club.signIn());
    }
    void cleanup() { club.closeDevice(); }

    void paymentAfterAnOfflineDebitKeepsBoth()
    {
        auto &repo = MemberRepository::instance();
        const MemberModel created = repo.createMember(QStringLiteral("Khata Member"), QStringLiteral("03001112222"));
        // The server id is checked only after background work has ended; the fetch from the
        // service further down depends on it.
        QCoro::waitFor(repo.waitForBackground());
        const auto synced = local(*created.id());
        QVERIFY(synced && synced->serverId());
        QCOMPARE(synced->isSynced(), 1);

        // The network drops; a game is settled on khata: the balance rises here, and
        // the debit waits to be sent.
        ConnectivityService::instance().setOverrideForTesting(false);
        repo.addKhataDebit(*created.id(), 500.0);
        QCoro::waitFor(repo.waitForBackground());
        QCOMPARE(local(*created.id())->currentBalance(), 500.0);
        QCOMPARE(repo.pendingChangeCount(), 1);

        // Back online, cash comes in against the khata: the debit goes first.
        ConnectivityService::instance().setOverrideForTesting(true);
        // The member is read again because created was copied before the debit. The balance goes
        // from 500 to 500 - 200 = 300.
        const auto paid = runTask(repo.addPayment(*local(*created.id()), 200));
        QVERIFY2(!paid.threw, qPrintable(paid.error));
        QVERIFY(paid.value && paid.value->has_value());
        QCOMPARE(paid.value->value().currentBalance(), 300.0);
        QCOMPARE(repo.pendingChangeCount(), 0);

        const auto mine = local(*created.id());
        QCOMPARE(mine->currentBalance(), 300.0);
        QCOMPARE(mine->isSynced(), 1);

        const auto onService = runTask(MemberService::instance().fetchMember(*synced->serverId()));
        QVERIFY2(!onService.threw, qPrintable(onService.error));
        QCOMPARE(onService.value->value(QStringLiteral("current_balance")).toString().toDouble(), 300.0);
        // Both lines are in the ledger: the debit and the payment.
        const QVariantList history = onService.value->value(QStringLiteral("history_log")).toList();
        // Sums by type, so the order of the lines doesn't matter. Whatever isn't a payment counts
        // as a debit, so an unexpected entry with an amount would upset the 500.
        double debits = 0, payments = 0;
        for (const QVariant &e : history) {
            const QVariantMap entry = e.toMap();
            if (entry.value(QStringLiteral("type")).toString() == QLatin1String("payment"))
                payments += entry.value(QStringLiteral("amount")).toDouble();
            else
                debits += entry.value(QStringLiteral("amount")).toDouble();
        }
        QCOMPARE(debits, 500.0);
        QCOMPARE(payments, 200.0);
        // Equal sizes show that the local log has neither lost nor doubled a line against the
        // service's.
        QCOMPARE(mine->historyLog().size(), history.size());
    }
};

QTEST_GUILESS_MAIN(TestKhataE2E)
#include "tst_khata_e2e.moc"
