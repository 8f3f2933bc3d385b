/*
 * Tests DashboardProvider on top of real table, price list and settings providers, with a fake
 * HTTP server giving the answers. A test scripts the server or the sync runs, drives a load or a
 * sync to its end with QCoro::waitFor, and then checks figures, error and recorded notifications.
 * SyncService, ConnectivityService, DatabaseHelper and the repositories are shared instances, so
 * cleanup() has to remove the scripted runs and wait for background work before the next test
 * builds its own set.
 */
#include "core/network/ApiClient.h"
#include "core/network/ConnectivityService.h"
#include "core/session/SessionManager.h"
#include "database/sync/SyncService.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/PricelistRepository.h"
#include "database/repositories/TableRepository.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/ScriptedService.h"
#include "fixtures/TestEnv.h"
#include "providers/DashboardProvider.h"
#include "providers/PricelistProvider.h"
#include "providers/SettingsProvider.h"
#include "providers/TableProvider.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <QCoroTimer>

#include <memory>
#include <stdexcept>

class TestDashboardProvider : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedService> m_scripted;
    FakeHttpServer *m_fake = nullptr; // m_scripted's
    std::unique_ptr<TableProvider> m_tables;
    std::unique_ptr<PricelistProvider> m_pricelists;
    std::unique_ptr<SettingsProvider> m_settings;
    std::unique_ptr<DashboardProvider> m_dashboard;
    QStringList m_notes; // isLoading / isSyncing at each notification of the dashboard

    DashboardProvider &dashboard() { return *m_dashboard; }

    // Scripts the three GET requests with the same delay for each. The totals expected by the
    // tests rest on these bodies: two tables and one price list.
    void answerEverything(int delayMs)
    {
        m_fake->on(
            "GET", "/api/user-data",
            FakeResponse::json(200, {{"status", true}, {"data", QJsonObject{{"username", "owner1"}}}}).after(delayMs));
        m_fake->on("GET", "/api/tables",
                   FakeResponse::json(200, {{"data", QJsonArray{QJsonObject{{"id", 1}, {"table_name", "T1"}},
                                                                QJsonObject{{"id", 2}, {"table_name", "T2"}}}}})
                       .after(delayMs));
        m_fake->on("GET", "/api/pricelists",
                   FakeResponse::json(
                       200, {{"data", QJsonArray{QJsonObject{{"id", 3}, {"game_type", "Frame"}, {"cost", 200}}}}})
                       .after(delayMs));
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        // Set before the services and providers are built, so that a database opened on their
        // behalf is the one in this test's environment.
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
        m_scripted = std::make_unique<ScriptedService>(ScriptedService::SignedIn | ScriptedService::Online);
        m_fake = &m_scripted->fake();
        m_tables = std::make_unique<TableProvider>();
        m_pricelists = std::make_unique<PricelistProvider>();
        m_settings = std::make_unique<SettingsProvider>();
        m_dashboard = std::make_unique<DashboardProvider>(m_pricelists.get(), m_settings.get(), m_tables.get());
        // One test object serves all the test functions, so notes from the previous one would
        // still be here.
        m_notes.clear();
        // A note is two characters: "L-" while loading, "-S" while syncing, "--" when idle. The
        // connection is made after construction, so the first note belongs to something the test
        // did.
        connect(m_dashboard.get(), &DashboardProvider::changed, this, [this] {
            m_notes << QStringLiteral("%1%2").arg(dashboard().isLoading() ? "L" : "-",
                                                  dashboard().isSyncing() ? "S" : "-");
        });
    }
    void cleanup()
    {
        // Takes out the scripted runs; the one in syncAllDataRunsOnceThenReloads() refers to a
        // local variable of a test that has ended.
        SyncService::instance().setRunsForTesting(std::nullopt);
        // Background work of the repositories has to finish while the fake server and the database
        // are still there.
        QCoro::waitFor(TableRepository::instance().waitForBackground());
        QCoro::waitFor(PricelistRepository::instance().waitForBackground());
        // The dashboard goes first because it was given plain pointers to the three providers. The
        // environment goes last, since the database file lies in it.
        m_dashboard.reset();
        m_settings.reset();
        m_pricelists.reset();
        m_tables.reset();
        m_fake = nullptr;
        m_scripted.reset();
        DatabaseHelper::instance().resetForTesting();
        m_env.reset();
    }

    // The three loads run side by side; the figures come from the lists.
    void initializeLoadsTheThreeTogether()
    {
        answerEverything(400);
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(dashboard().initializeDashboard());
        // One after the other, three answers of 400 ms would take at least 1200 ms, so a time
        // below 1100 ms shows that the loads overlap.
        QVERIFY2(clock.elapsed() < 1100, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(m_notes.first(), QStringLiteral("L-"));
        QCOMPARE(m_notes.last(), QStringLiteral("--"));
        QVERIFY(!dashboard().error());
        QCOMPARE(dashboard().totalTables(), 2);
        QCOMPARE(dashboard().totalPricelists(), 1);
        QCOMPARE(dashboard().totalUnsynced(), 0);
        QCOMPARE(m_settings->club()->username(), QStringLiteral("owner1"));

        // With the connection forced off, the new records stay unsynced: 1 table and 2 price lists
        // make 3, while the total of tables grows from the 2 loaded to 3.
        ConnectivityService::instance().setOverrideForTesting(false);
        m_tables->addTable(QStringLiteral("T3"), std::nullopt);
        m_pricelists->addPricelist(QStringLiteral("Century"), QStringLiteral("fixed"), 300);
        m_pricelists->addPricelist(QStringLiteral("Frame Double"), QStringLiteral("fixed"), 400);
        QCOMPARE(dashboard().unsyncedTables(), 1);
        QCOMPARE(dashboard().unsyncedPricelists(), 2);
        QCOMPARE(dashboard().totalUnsynced(), 3);
        QCOMPARE(dashboard().totalTables(), 3);
    }

    // Whatever the three objects tell their observers, the dashboard tells its own.
    void followsTheThree()
    {
        QSignalSpy spy(&dashboard(), &DashboardProvider::changed);
        m_settings->setPinLockEnabled(true);
        ConnectivityService::instance().setOverrideForTesting(false);
        m_tables->addTable(QStringLiteral("T1"), 30);
        // One notification comes from the setting and two from the added table. The count is
        // exact, so a lost or an extra signal fails the test.
        QCOMPARE(spy.count(), 1 + 2);
        m_dashboard.reset(); // torn down: the others go on without it
        m_tables->addTable(QStringLiteral("T2"), 30);
    }

    void syncAllDataRunsOnceThenReloads()
    {
        answerEverything(0);
        int runs = 0;
        // The run stays suspended for 200 ms so that the second syncAllData() call arrives while
        // the first is still busy; without the pause the first could be over already.
        SyncService::instance().setRunsForTesting(std::vector<SyncService::Run>{[&runs]() -> QCoro::Task<> {
            ++runs;
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(200);
            co_await timer;
        }});
        // A QCoro task starts running when it is called, up to its first suspension, so
        // isSyncing() can be checked before anything is awaited.
        QCoro::Task<> first = dashboard().syncAllData();
        QVERIFY(dashboard().isSyncing());
        QCoro::waitFor(dashboard().syncAllData()); // ignored
        QCoro::waitFor(std::move(first));
        QCOMPARE(runs, 1);
        QVERIFY(!dashboard().isSyncing());
        QCOMPARE(m_notes.first(), QStringLiteral("-S"));
        QCOMPARE(m_notes.last(), QStringLiteral("--"));
        QCOMPARE(dashboard().totalTables(), 2);
        QVERIFY(!dashboard().error());
    }

    void syncFailureIsTold()
    {
        SyncService::instance().setRunsForTesting(std::vector<SyncService::Run>{[]() -> QCoro::Task<> {
            throw std::runtime_error("service gone");
            // Never reached, but it makes the lambda a coroutine. Without it the exception would
            // leave the call itself instead of travelling through the task to whoever awaits it.
            co_return;
        }});
        QCoro::waitFor(dashboard().syncAllData());
        QCOMPARE(dashboard().error(), std::optional<QString>(QStringLiteral("Sync failed: service gone")));
        QVERIFY(!dashboard().isSyncing());

        // The next load starts clean.
        answerEverything(0);
        QCoro::waitFor(dashboard().refreshDashboard());
        QVERIFY(!dashboard().error());
    }
};

QTEST_GUILESS_MAIN(TestDashboardProvider)
#include "tst_dashboard_provider.moc"
