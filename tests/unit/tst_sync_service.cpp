// The full synchronisation: one run at a time, six stores side by side, and a
// store that fails does not hold back the others.
#include "core/network/ApiClient.h"
#include "core/network/ApiException.h"
#include "core/network/ConnectivityService.h"
#include "core/session/SessionManager.h"
#include "database/sync/SyncService.h"
#include "database/dao/ExpenseDao.h"
#include "database/dao/GameDao.h"
#include "database/dao/MemberDao.h"
#include "database/dao/PricelistDao.h"
#include "database/dao/ProductDao.h"
#include "database/dao/TableDao.h"
#include "database/db/DatabaseHelper.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/RunTask.h"
#include "fixtures/TestEnv.h"

#include <QCoroTimer>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

namespace {

using namespace std::chrono_literals;

// The timer lives in the coroutine frame, so it survives the suspension, and co_await resumes the
// coroutine at the timeout. That needs a running event loop on the thread.
QCoro::Task<> sleepFor(std::chrono::milliseconds ms)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

// Puts the single item into the envelope the fake service answers with: a true status and a data
// array of one element.
FakeResponse list(const QJsonObject &item)
{
    return FakeResponse::json(200, {{"status", true}, {"data", QJsonArray{item}}});
}

} // namespace

class TestSyncService : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FakeHttpServer> m_fake;
    QStringList m_events;

    // Six runs that note when they start and end; run "fail" throws at its end.
    std::vector<SyncService::Run> recordingRuns(int failing = -1)
    {
        // The closures carry their captures themselves; the coroutine frame holds no copy. The
        // stored run must therefore outlive its coroutine, which reads i, failing and this again
        // after its first suspension.
        std::vector<SyncService::Run> runs;
        for (int i = 0; i < 6; ++i) {
            runs.push_back([this, i, failing]() -> QCoro::Task<> {
                m_events << QStringLiteral("start %1").arg(i);
                // The delays are 40, 70, 100, 130, 160 and 190 ms, so run 0 ends first and run 5
                // last. Runs started one after another would note "end 0" before "start 1".
                co_await sleepFor(std::chrono::milliseconds(40 + 30 * i));
                m_events << QStringLiteral("end %1").arg(i);
                // The end is noted before the throw, so a failing run leaves both of its events
                // too. The default of -1 matches no index, and then no run throws.
                if (i == failing)
                    throw ApiException(QStringLiteral("Server error"));
            });
        }
        return runs;
    }

private slots:
    void init()
    {
        // The environment comes first because the database path is taken from it.
        m_env = std::make_unique<TestEnv>();
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
        QCoro::waitFor(SessionManager::instance().init());
        QCoro::waitFor(SessionManager::instance().saveSession(QStringLiteral("owner@club.pk"), QStringLiteral("admin"),
                                                              QStringLiteral("tok-1"), 7, QStringLiteral("Owner")));
        ApiClient::instance().resetSettingsForTesting();
        m_fake = std::make_unique<FakeHttpServer>();
        QVERIFY(m_fake->isListening());
        m_fake->useAsService();
        // Forces the online state, so the result does not depend on the network of the machine
        // that runs the test.
        ConnectivityService::instance().setOverrideForTesting(true);
        m_events.clear();
    }
    void cleanup()
    {
        // The service is a singleton that outlives the test. Clearing the recorded runs lets the
        // next test use the stores' own ones, as failingStoreDoesNotStopTheOthers does.
        SyncService::instance().setRunsForTesting(std::nullopt);
        ConnectivityService::instance().setOverrideForTesting(std::nullopt);
        m_fake.reset();
        // The database is let go before the environment whose path holds its file.
        DatabaseHelper::instance().resetForTesting();
        m_env.reset();
    }

    void runsSideBySide()
    {
        SyncService::instance().setRunsForTesting(recordingRuns());

        const auto outcome = runTask(SyncService::instance().syncAll());

        QVERIFY(!outcome.threw);
        QCOMPARE(outcome.value, std::optional<bool>(true));
        // Six starts and six ends. The count is checked first because indexOf gives -1 for a
        // missing "start" entry, which would pass the comparison below.
        QCOMPARE(m_events.size(), 12);
        // Every run has started before the first one ends.
        for (int i = 0; i < 6; ++i)
            QVERIFY2(m_events.indexOf(QStringLiteral("start %1").arg(i)) < m_events.indexOf(QStringLiteral("end 0")),
                     qPrintable(m_events.join(QLatin1String(", "))));
    }

    void secondRequestWhileBusyIsRefused()
    {
        SyncService &sync = SyncService::instance();
        sync.setRunsForTesting(recordingRuns());

        // A QCoro task runs at once up to its first suspension, so the service is already busy
        // here although no event loop has turned yet.
        QCoro::Task<bool> first = sync.syncAll();
        QVERIFY(sync.isBusy());
        const auto second = runTask(sync.syncAll());
        QCOMPARE(second.value, std::optional<bool>(false));
        // The refused call returned false without starting any run of its own.
        QCOMPARE(m_events.count(QStringLiteral("start 0")), 1);

        // A task can only be moved, so it is handed over to waitFor, which turns the event loop
        // until all six runs are through.
        QVERIFY(QCoro::waitFor(std::move(first)));
        QVERIFY(!sync.isBusy());
        QCOMPARE(m_events.count(QStringLiteral("end 5")), 1);
        // This call repeats the same six runs and adds their events again, so the counts above
        // have to be checked before it.
        QCOMPARE(runTask(sync.syncAll()).value, std::optional<bool>(true));
    }

    // The error reaches the caller only after every run has ended, and a new run
    // can start after it.
    void errorOfOneRunReachesTheCaller()
    {
        SyncService &sync = SyncService::instance();
        // Run 1 throws after about 70 ms while run 5 still needs until about 190 ms. Finding every
        // "end" afterwards shows that the error was held back until then.
        sync.setRunsForTesting(recordingRuns(1));

        const auto outcome = runTask(sync.syncAll());

        QVERIFY(outcome.threw);
        QCOMPARE(outcome.error, QStringLiteral("Server error"));
        for (int i = 0; i < 6; ++i)
            QVERIFY(m_events.contains(QStringLiteral("end %1").arg(i)));
        QVERIFY(!sync.isBusy());
        // The first set would throw each time it is used, so the follow-up gets runs that all
        // succeed.
        sync.setRunsForTesting(recordingRuns());
        QCOMPARE(runTask(sync.syncAll()).value, std::optional<bool>(true));
    }

    // The stores' own runs: the tables list fails, the five others merge theirs.
    void failingStoreDoesNotStopTheOthers()
    {
        // No runs are set for testing here, so syncAll works with the stores' own ones against
        // these answers.
        m_fake->on("GET", "/api/tables", FakeResponse::json(500, {{"message", "Tables are down"}}));
        m_fake->on("GET", "/api/pricelists",
                   list({{"id", 1}, {"game_type", "Frame"}, {"cost", 300}, {"rate_type", "fixed"}}));
        m_fake->on("GET", "/api/allexpenses",
                   list({{"id", 2}, {"name", "Chalk"}, {"cost", "350"}, {"date", "2025-03-07"}}));
        m_fake->on("GET", "/api/allmembers", list({{"id", 3}, {"name", "Bilal"}, {"current_balance", "250"}}));
        m_fake->on("GET", "/api/products",
                   list({{"id", 4}, {"name", "Cola"}, {"cost", 80}, {"category", "Drinks"}, {"quantity", 24}}));
        m_fake->on("GET", "/api/all",
                   list({{"id", 5},
                         {"server_id", 5},
                         {"table_id", 1},
                         {"game_type", "Frame"},
                         {"start_time", "2025-03-07 09:00:00"},
                         {"status", "unpaid"}}));
        // QtTest fails the test if this message never appears, so the line also checks that the
        // error is logged.
        QTest::ignoreMessage(QtDebugMsg, "[SYNC ERROR] table synchronisation ended: Tables are down");

        const auto outcome = runTask(SyncService::instance().syncAll());

        QVERIFY(!outcome.threw);
        // Unlike a throw that leaves a run, as in the test before, a failed request inside a
        // store's own run still lets syncAll answer true.
        QCOMPARE(outcome.value, std::optional<bool>(true));
        QCOMPARE(TableDao::instance().getAll().size(), 0);
        QCOMPARE(PricelistDao::instance().getAll().size(), 1);
        QCOMPARE(ExpenseDao::instance().getAll().size(), 1);
        QCOMPARE(MemberDao::instance().getAll().size(), 1);
        QCOMPARE(ProductDao::instance().getAll().size(), 1);
        QCOMPARE(GameDao::instance().getAll().size(), 1);
        QVERIFY(!SyncService::instance().isBusy());
    }

    void offlineSendsNothing()
    {
        ConnectivityService::instance().setOverrideForTesting(false);

        // Being offline counts as a normal end: the result is true, and only the empty request
        // list shows that nothing was tried.
        QCOMPARE(runTask(SyncService::instance().syncAll()).value, std::optional<bool>(true));

        QCOMPARE(m_fake->requests().size(), 0);
    }
};

// Provides a QCoreApplication, whose event loop the timers and network replies need, without any
// GUI.
QTEST_GUILESS_MAIN(TestSyncService)
#include "tst_sync_service.moc"
