/*
 * Checks how ConnectivityService tells online from offline: an override decides at once, otherwise
 * the configured host is looked up within a time limit. The config, override and limit are
 * process-wide, so init() saves the config and cleanup() restores it and clears the other two,
 * even after a failed case.
 */
#include "core/AppConfig.h"
#include "core/network/ConnectivityService.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QTest>

class TestStoresConnectivity : public QObject
{
    Q_OBJECT

    AppConfig m_saved;

    static bool connected() { return QCoro::waitFor(ConnectivityService::instance().isConnected()); }
    // The service address stays the same throughout, so only the host can change the answer.
    static void useHost(const QString &host)
    {
        AppConfig config = AppConfig::current();
        config.serviceBaseUrl = QStringLiteral("http://127.0.0.1:1");
        config.reachabilityHost = host;
        AppConfig::setCurrent(config);
    }

private slots:
    void init() { m_saved = AppConfig::current(); }
    void cleanup()
    {
        AppConfig::setCurrent(m_saved);
        ConnectivityService::instance().setOverrideForTesting(std::nullopt);
        ConnectivityService::instance().setLookupLimitForTesting(std::nullopt);
    }

    // Each override contradicts what a lookup would find: false for a name that resolves, true for
    // one that cannot.
    void overrideDecidesWithoutALookup()
    {
        useHost(QStringLiteral("localhost"));
        ConnectivityService::instance().setOverrideForTesting(false);
        QVERIFY(!connected());
        useHost(QStringLiteral("no-such-host.invalid"));
        ConnectivityService::instance().setOverrideForTesting(true);
        QVERIFY(connected());
    }

    void aHostThatResolvesIsOnline()
    {
        useHost(QStringLiteral("localhost"));
        QVERIFY(connected());
        useHost(QStringLiteral("127.0.0.1"));
        QVERIFY(connected());
    }

    // An unknown host, or a lookup that takes longer than the limit, is offline;
    // the answer never waits much past the limit.
    void anUnknownHostIsOfflineWithinTheLimit()
    {
        ConnectivityService::instance().setLookupLimitForTesting(std::chrono::milliseconds(300));
        useHost(QStringLiteral("no-such-host.invalid"));
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!connected());
        // The limit is 300 ms; the wider bound leaves room for a slow machine.
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestStoresConnectivity)
#include "tst_stores_connectivity.moc"
