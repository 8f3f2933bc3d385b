/*
 * Runs MemberProvider's member list against the real repository, DAO and database, with a scripted
 * HTTP server in place of the member service. Tests choose online or offline through
 * ConnectivityService's override, script answers by method and path, and drive the provider's
 * coroutines with QCoro::waitFor. Results are compared in several places: the provider's list, the
 * stored row, the changes still waiting and the requests that reached the fake. The services are
 * shared singletons, so init() sets them up anew and cleanup() takes them down in order once
 * background work has ended.
 */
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

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

// Changes the database behind the provider's back; the tests use it to make the next write fail.
void exec(const QString &sql)
{
    QSqlQuery query(DatabaseHelper::instance().database());
    QVERIFY2(query.exec(sql), qPrintable(sql));
}

// Keeps the list's order, so comparing names checks the sorting as well as the content.
QStringList namesOf(const QList<MemberModel> &members)
{
    QStringList names;
    for (const MemberModel &m : members)
        names << m.name();
    return names;
}

QJsonObject serviceMember(qint64 id, const QString &name, double balance)
{
    return {{"id", id},
            {"name", name},
            {"number", "03001234567"},
            {"current_balance", balance},
            {"history_log", QJsonArray{}}};
}

} // namespace

class TestMemberProvider : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedService> m_scripted;
    // Borrowed pointer: it is valid only while m_scripted lives, so cleanup() clears it first.
    FakeHttpServer *m_fake = nullptr; // m_scripted's
    std::unique_ptr<MemberProvider> m_provider;

    MemberProvider &provider() { return *m_provider; }
    MemberRepository &repo() { return MemberRepository::instance(); }

    // Makes a member look known to the service without sending anything. The provider's list still
    // holds the old copy, so callers follow with loadMembers(true).
    void setSynced(qint64 id, qint64 serverId)
    {
        QSqlQuery query(DatabaseHelper::instance().database());
        query.prepare(QStringLiteral("UPDATE members SET server_id = ?, is_synced = 1 WHERE id = ?"));
        query.addBindValue(serverId);
        query.addBindValue(id);
        QVERIFY(query.exec());
    }

    // Reads the row from the database, not the provider's list; the id must exist.
    MemberModel stored(qint64 id) { return *MemberDao::instance().getById(id); }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
        m_scripted = std::make_unique<ScriptedService>();
        m_fake = &m_scripted->fake();
        // Tests start offline, so members added as preparation stay local until a test switches
        // the service on.
        ConnectivityService::instance().setOverrideForTesting(false);
        Clock::set(QDateTime(QDate(2025, 3, 7), QTime(18, 30)));
        m_provider = std::make_unique<MemberProvider>();
    }
    void cleanup()
    {
        // Background work may still need the service and the database, so it has to end before
        // either is taken down.
        QCoro::waitFor(repo().waitForBackground());
        m_provider.reset();
        Clock::reset();
        m_fake = nullptr;
        m_scripted.reset();
        DatabaseHelper::instance().resetForTesting();
        m_env.reset();
    }

    // Members load once per run; force loads again.
    void loadsOnceUnlessForced()
    {
        ConnectivityService::instance().setOverrideForTesting(true);
        m_fake->on("GET", "/api/allmembers",
                   FakeResponse::json(200, {{"data", QJsonArray{serviceMember(11, "Bilal", 250)}}}));
        QVERIFY(!provider().hasLoaded());
        QCoro::waitFor(provider().loadMembers());
        QVERIFY(provider().hasLoaded());
        QCOMPARE(namesOf(provider().members()), QStringList{"Bilal"});

        ConnectivityService::instance().setOverrideForTesting(false);
        // Added through the repository, so the provider is not told. The unforced load must
        // neither pick Ali up nor emit a signal.
        repo().createMember(QStringLiteral("Ali"), QString());
        QSignalSpy spy(&provider(), &MemberProvider::changed);
        QCoro::waitFor(provider().loadMembers());
        QCOMPARE(spy.count(), 0);
        QCOMPARE(namesOf(provider().members()), QStringList{"Bilal"});

        QCoro::waitFor(provider().loadMembers(true));
        // Offline, the forced load reads the local database: Bilal was stored by the first load
        // and Ali was created here. Only Ali counts as unsynced.
        QCOMPARE(namesOf(provider().members()), (QStringList{"Bilal", "Ali"}));
        QCOMPARE(provider().unsyncedCount(), 1);
        // The one request is from the first load; neither later call reached the service.
        QCOMPARE(m_fake->requests().size(), 1);
    }

    // A first load that fails is tried again by the next call.
    void failedLoadIsNotALoad()
    {
        ConnectivityService::instance().setOverrideForTesting(true);
        m_fake->on("GET", "/api/allmembers", FakeResponse::json(500, {{"message", "Down"}}));
        QCoro::waitFor(provider().loadMembers());
        // Were the loaded flag set here, the next unforced call would do nothing and the list
        // would stay empty.
        QVERIFY(!provider().hasLoaded());
        QVERIFY(!provider().isLoading());
        // Scripting the same method and path again replaces the earlier answer.
        m_fake->on("GET", "/api/allmembers",
                   FakeResponse::json(200, {{"data", QJsonArray{serviceMember(11, "Bilal", 250)}}}));
        QCoro::waitFor(provider().loadMembers());
        QVERIFY(provider().hasLoaded());
        QCOMPARE(namesOf(provider().members()), QStringList{"Bilal"});
    }

    void addAndEdit()
    {
        const auto added = provider().addMember(QStringLiteral("Ali"), QString());
        QVERIFY(added && added->id());
        QCOMPARE(added->currentBalance(), 0.0);
        QCOMPARE(namesOf(provider().members()), QStringList{"Ali"});
        const auto edited = provider().editMember(added->copyWith({.name = QStringLiteral("Ali Raza")}));
        QVERIFY(edited);
        QCOMPARE(namesOf(provider().members()), QStringList{"Ali Raza"});
        QCOMPARE(stored(*added->id()).name(), QStringLiteral("Ali Raza"));

        // With the table gone the insert must fail. The provider then answers with nothing and
        // must not list a member that was never stored.
        exec(QStringLiteral("DROP TABLE members"));
        QVERIFY(!provider().addMember(QStringLiteral("Lost"), QString()));
        QCOMPARE(namesOf(provider().members()), QStringList{"Ali Raza"});
    }

    // The list changes at once; the answer comes after the pause; a refused
    // delete puts the member back.
    void removeMember()
    {
        const MemberModel ali = *provider().addMember(QStringLiteral("Ali"), QString());
        const MemberModel sara = *provider().addMember(QStringLiteral("Sara"), QString());

        QElapsedTimer clock;
        clock.start();
        // A QCoro task runs at once up to its first suspension, so the list is already shorter
        // when the call returns, while the answer is still pending.
        QCoro::Task<bool> removal = provider().removeMember(ali);
        QCOMPARE(namesOf(provider().members()), QStringList{"Sara"});
        QVERIFY(!removal.isReady());
        QVERIFY(QCoro::waitFor(std::move(removal)));
        // Measured with QElapsedTimer because Clock was set to a fixed time in init().
        QVERIFY2(clock.elapsed() >= 290, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!MemberDao::instance().getLiveById(*ali.id()));

        // Removing a member is written as an UPDATE on its row, so a trigger on updates is enough
        // to refuse it.
        exec(QStringLiteral(
            "CREATE TRIGGER no_delete BEFORE UPDATE ON members BEGIN SELECT RAISE(ABORT, 'locked'); END"));
        QVERIFY(!QCoro::waitFor(provider().removeMember(sara)));
        QCOMPARE(namesOf(provider().members()), QStringList{"Sara"});
    }

    // Offline the payment is taken here and waits to be sent.
    void receivePaymentOffline()
    {
        const MemberModel ali = *provider().addMember(QStringLiteral("Ali"), QString());
        setSynced(*ali.id(), 11);
        QCoro::waitFor(provider().loadMembers(true));
        QSignalSpy spy(&provider(), &MemberProvider::changed);
        const auto paid = QCoro::waitFor(provider().receivePayment(provider().members().first(), 100)).paid;
        QVERIFY(paid);
        // A new member starts at 0, so paying 100 leaves -100: a balance may go below zero.
        QCOMPARE(paid->currentBalance(), -100.0);
        QCOMPARE(provider().members().first().currentBalance(), -100.0);
        // One payment gives one signal, even though nothing could be sent.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(repo().pendingChangeCount(), 1);
        QCOMPARE(m_fake->requests().size(), 0);
    }

    // Online: the service's copy of the member replaces the list entry; a payment
    // the service refuses is taken off again.
    void receivePaymentOnline()
    {
        const MemberModel ali = *provider().addMember(QStringLiteral("Ali"), QString());
        setSynced(*ali.id(), 11);
        QCoro::waitFor(provider().loadMembers(true));
        ConnectivityService::instance().setOverrideForTesting(true);
        // Worked out locally the balance would be 0 - 100 = -100. The service says 150, so a 150
        // below can only come from its answer.
        m_fake->on("POST", "/api/members/11/changes",
                   FakeResponse::json(200, {{"new_balance", 150}, {"data", serviceMember(11, "Ali", 150)}}));

        const auto paid = QCoro::waitFor(provider().receivePayment(provider().members().first(), 100)).paid;
        QVERIFY(paid);
        QCOMPARE(paid->currentBalance(), 150.0);
        QCOMPARE(provider().members().first().currentBalance(), 150.0);
        QCOMPARE(stored(*ali.id()).currentBalance(), 150.0);

        // A 422 is a final no: 150 - 100 = 50 goes back to 150 and nothing is left waiting. The
        // result still carries the member, so a filled paid does not by itself mean that the
        // service booked the money.
        m_fake->on("POST", "/api/members/11/changes", FakeResponse::json(422, {{"message", "No"}}));
        const auto refused = QCoro::waitFor(provider().receivePayment(provider().members().first(), 100)).paid;
        QVERIFY(refused);
        QCOMPARE(refused->currentBalance(), 150.0);
        QCOMPARE(provider().members().first().currentBalance(), 150.0);
        QCOMPARE(repo().pendingChangeCount(), 0);
    }

    void syncNowMarksLoaded()
    {
        ConnectivityService::instance().setOverrideForTesting(true);
        // The delay keeps the first sync running long enough for the second call to overlap it.
        m_fake->on("GET", "/api/allmembers",
                   FakeResponse::json(200, {{"data", QJsonArray{serviceMember(11, "Bilal", 250)}}}).after(100));
        QCoro::Task<> first = provider().syncNow();
        QVERIFY(provider().isSyncing());
        QCoro::waitFor(provider().syncNow());
        // The second call's return does not prove that the first has ended, so the first is
        // awaited too before the flags are checked.
        QCoro::waitFor(std::move(first));
        QVERIFY(!provider().isSyncing());
        // A sync counts as a load, so a later unforced loadMembers() has nothing left to do.
        QVERIFY(provider().hasLoaded());
        QCOMPARE(namesOf(provider().members()), QStringList{"Bilal"});
        // The lookup goes by the local id, not by the service's 11; an unknown id gives an empty
        // answer.
        QCOMPARE(provider().getById(*provider().members().first().id())->name(), QStringLiteral("Bilal"));
        QVERIFY(!provider().getById(12345));
    }
};

QTEST_GUILESS_MAIN(TestMemberProvider)
#include "tst_member_provider.moc"
