/*
 * Takes one secret through absence, writing, reading back and removal, waiting out each
 * asynchronous store call before the next.
 */
#include "core/session/KeychainSecretStore.h"

#include <QCoroTask>
#include <QTest>
#include <QUuid>

// Runs against the real Secret Service of the session bus (scripts/test starts one).
class TestKeychainSecretStore : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("no session bus: run through scripts/test");
    }

    void writeReadRemove()
    {
        // A fresh UUID in the name keeps each run apart from earlier ones, so the first read can
        // count on finding nothing.
        KeychainSecretStore store(QStringLiteral("Tavrel-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        const QString key = QStringLiteral("auth_token");

        // A missing key is a successful read with found false, so ok alone doesn't tell that a
        // value exists.
        const SecretResult missing = QCoro::waitFor(store.read(key));
        QVERIFY2(missing.ok, qPrintable(missing.error));
        QVERIFY(!missing.found);

        const SecretResult written = QCoro::waitFor(store.write(key, QStringLiteral("tok-ü-123")));
        QVERIFY2(written.ok, qPrintable(written.error));

        const SecretResult read = QCoro::waitFor(store.read(key));
        QVERIFY2(read.ok, qPrintable(read.error));
        QVERIFY(read.found);
        QCOMPARE(read.value, QStringLiteral("tok-ü-123"));

        QVERIFY(QCoro::waitFor(store.remove(key)).ok);
        QVERIFY(!QCoro::waitFor(store.read(key)).found);
    }
};

QTEST_GUILESS_MAIN(TestKeychainSecretStore)
#include "tst_keychain_secret_store.moc"
