/*
 * Exercises login, the lock of a device to its first account, and the service's refusals through
 * AuthProvider, then checks the session, the local database and a count of full synchronisations.
 * One service runs for the whole class, while each test opens and closes its own device. Accounts
 * created on the service therefore outlast a test, which is why the extra ones get time-stamped
 * addresses.
 */
#include "core/network/ConnectivityService.h"
#include "core/session/SessionManager.h"
#include "database/sync/SyncService.h"
#include "database/dao/PricelistDao.h"
#include "database/dao/TableDao.h"
#include "database/dao/LockedAccountDao.h"
#include "database/db/DatabaseHelper.h"
#include "fixtures/LiveClub.h"
#include "providers/AuthProvider.h"
#include "services/AuthService.h"

#include <QCoroTask>
#include <QDateTime>
#include <QRegularExpression>
#include <QTest>

#include <memory>

// Sign-in against a running club service, on a device that starts new.
class TestAccountsE2E : public QObject
{
    Q_OBJECT

    LiveClub club;
    // Raised by the hook that init() installs and set back to zero there, so each test counts from
    // its own start.
    int fullSyncs = 0;

private slots:
    void initTestCase() { QVERIFY2(club.startService(), qPrintable(club.error())); }
    void cleanupTestCase() { club.stopService(); }

    void init()
    {
        QVERIFY(club.openDevice());
        fullSyncs = 0;
        // The same hook start-up installs, counted.
        AuthService::instance().setFullSync([this]() -> QCoro::Task<> {
            ++fullSyncs;
            co_await SyncService::instance().syncAll();
        });
    }
    // The hook captures this object and its counter, so it is taken out before the device it would
    // synchronise is closed.
    void cleanup()
    {
        AuthService::instance().setFullSync({});
        club.closeDevice();
    }

    // One login must leave three traces: a session with a token, the lock row holding the
    // account's address, and exactly one full synchronisation.
    void firstLoginLocksTheDeviceAndSynchronises()
    {
        AuthProvider auth;
        QVERIFY(QCoro::waitFor(auth.login(club.service().demoEmail(), club.service().demoPassword())));
        QVERIFY(!auth.errorMessage());
        QVERIFY(SessionManager::instance().isLoggedIn());
        QVERIFY(!SessionManager::instance().token().isEmpty());
        const auto lock = LockedAccountDao::instance().getLockedAccount();
        QVERIFY(lock);
        QCOMPARE(lock->value(QStringLiteral("email")).toString(), club.service().demoEmail());
        QCOMPARE(fullSyncs, 1);
        // The demo club's tables and price lists came down with the synchronisation.
        QVERIFY(!TableDao::instance().getAll().isEmpty());
        QVERIFY(!PricelistDao::instance().getAll().isEmpty());
    }

    // Logging out ends the session but keeps the lock, so a different account with a correct
    // password is still turned away.
    void secondAccountIsRefusedWhileTheFirstExists()
    {
        AuthProvider auth;
        QVERIFY(QCoro::waitFor(auth.login(club.service().demoEmail(), club.service().demoPassword())));
        QCoro::waitFor(auth.logout());
        QVERIFY(!SessionManager::instance().isLoggedIn());

        const QString other = QStringLiteral("second-%1@club.pk").arg(QDateTime::currentMSecsSinceEpoch());
        const QString password = club.service().createAccount(other, QStringLiteral("Second Club"),
                                                              QStringLiteral("Second"));
        // An empty password means the account was not created; the refusal below would then prove
        // nothing about the lock.
        QVERIFY(!password.isEmpty());
        QVERIFY(!QCoro::waitFor(auth.login(other, password)));
        QCOMPARE(auth.errorMessage(),
                 std::optional<QString>(AuthService::lockedDeviceText(club.service().demoEmail())));
        QVERIFY(!SessionManager::instance().isLoggedIn());
        // The refused login must neither overwrite the lock nor synchronise: the count stays at
        // the 1 from the first login.
        QCOMPARE(LockedAccountDao::instance().getLockedAccount()->value(QStringLiteral("email")).toString(),
                 club.service().demoEmail());
        QCOMPARE(fullSyncs, 1);

        // The device's own account still signs in.
        QVERIFY(QCoro::waitFor(auth.login(club.service().demoEmail(), club.service().demoPassword())));
    }

    // A failed first login must not claim the device: no session, no lock row and no
    // synchronisation may remain.
    void wrongPasswordShowsTheServiceMessage()
    {
        AuthProvider auth;
        QVERIFY(!QCoro::waitFor(auth.login(club.service().demoEmail(), QStringLiteral("not-the-password"))));
        QVERIFY(auth.errorMessage().has_value());
        QVERIFY(!auth.errorMessage()->isEmpty());
        QVERIFY(!SessionManager::instance().isLoggedIn());
        QVERIFY(!LockedAccountDao::instance().getLockedAccount());
        QCOMPARE(fullSyncs, 0);
    }

    void repeatedWrongPasswordsShowTheServiceWait()
    {
        // An account of its own, so the wait it earns touches no other test.
        const QString email = QStringLiteral("guessed-%1@club.pk").arg(QDateTime::currentMSecsSinceEpoch());
        QVERIFY(
            !club.service().createAccount(email, QStringLiteral("Guessed Club"), QStringLiteral("guessed")).isEmpty());
        AuthProvider auth;
        QString last;
        // The number of attempts allowed is left to the service. The loop ends at the first "Too
        // many" answer and gives up after 10 tries, in which case the match below fails and prints
        // the last message.
        for (int i = 0; i < 10 && !last.startsWith(QStringLiteral("Too many")); ++i) {
            QVERIFY(!QCoro::waitFor(auth.login(email, QStringLiteral("not-the-password"))));
            last = auth.errorMessage().value_or(QString());
        }
        // Anchored at both ends, so the whole message has to fit: "Too many sign-in attempts. Try
        // again in 30 seconds." matches, while a text without a number does not.
        static const QRegularExpression wait(
            QStringLiteral("^Too many sign-in attempts\\. Try again in \\d+ (second|seconds|minute|minutes)\\.$"));
        QVERIFY2(wait.match(last).hasMatch(), qPrintable(last));
        QVERIFY(!SessionManager::instance().isLoggedIn());
    }
};

// No widgets are used here, so the test runs on a QCoreApplication and needs no display.
QTEST_GUILESS_MAIN(TestAccountsE2E)
#include "tst_accounts_e2e.moc"
