/*
 * Runs the provider's login, password recovery and logout coroutines against scripted HTTP answers
 * and checks what an observer of its changed signal sees at each notification. init builds an
 * environment, a database path, a scripted service and a provider, then connects a recorder whose
 * list the cases compare with an expected sequence. Session, device lock and database helper are
 * process-wide singletons, so cleanup undoes the set-up in reverse order before the next case.
 */
#include "core/network/ApiClient.h"
#include "core/session/SessionManager.h"
#include "database/dao/LockedAccountDao.h"
#include "database/db/DatabaseHelper.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/ScriptedService.h"
#include "fixtures/RunTask.h"
#include "fixtures/TestEnv.h"
#include "providers/AuthProvider.h"
#include "services/AuthService.h"

#include <QTest>

#include <memory>

namespace {

const QString kNoMessage = QStringLiteral("<none>");

// What an observer sees at each notification: loading flag and message.
using Seen = QPair<bool, QString>;

// Carries no status field: a token and a user object are enough for the login to succeed.
FakeResponse loginAnswer()
{
    return FakeResponse::json(200, {{"token", "tok-1"}, {"user", QJsonObject{{"id", 7}, {"email", "owner@club.pk"}}}});
}

} // namespace

class TestAuthProvider : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<ScriptedService> scripted;
    FakeHttpServer *fake = nullptr; // scripted's
    std::unique_ptr<AuthProvider> provider;
    QList<Seen> seen;

    void watch()
    {
        // The slot reads the provider at the moment of the signal, so each entry holds the state
        // as it stood then, not the final one.
        seen.clear();
        connect(provider.get(), &AuthProvider::changed, this,
                [this] { seen << Seen(provider->isLoading(), provider->errorMessage().value_or(kNoMessage)); });
    }

    bool login()
    {
        const auto r = runTask(provider->login(QStringLiteral("owner@club.pk"), QStringLiteral("secret1")));
        // threw is tested first, so value is not dereferenced after an exception. False covers a
        // refused login as well as a thrown one.
        return !r.threw && *r.value;
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        DatabaseHelper::instance().setDatabasePathForTesting(env->path(QStringLiteral("tavrel.db")));
        scripted = std::make_unique<ScriptedService>(ScriptedService::SignedOut);
        fake = &scripted->fake();
        provider = std::make_unique<AuthProvider>();
        watch();
    }

    void cleanup()
    {
        // The provider goes before the service it talks to, the borrowed pointer is cleared before
        // its owner is destroyed, and the database is reset while env still exists.
        provider.reset();
        fake = nullptr;
        scripted.reset();
        DatabaseHelper::instance().resetForTesting();
        env.reset();
    }

    void startsIdle()
    {
        QVERIFY(!provider->isLoading());
        QVERIFY(!provider->errorMessage());
    }

    void successfulLogin()
    {
        fake->on("POST", "/api/login", loginAnswer());
        QVERIFY(login());
        // Three notifications for one login: loading on, loading off, then one more for the
        // outcome.
        QCOMPARE(seen, (QList<Seen>{{true, kNoMessage}, {false, kNoMessage}, {false, kNoMessage}}));
        QVERIFY(SessionManager::instance().isLoggedIn());
    }

    void failedLoginKeepsTheMessage()
    {
        fake->on("POST", "/api/login", FakeResponse::json(401, {{"message", "Invalid email or password."}}));
        QVERIFY(!login());
        // At the second entry loading has ended but the message is still absent; it arrives with
        // the third.
        QCOMPARE(seen, (QList<Seen>{{true, kNoMessage}, {false, kNoMessage}, {false, "Invalid email or password."}}));
        QCOMPARE(provider->errorMessage(), std::optional<QString>("Invalid email or password."));
    }

    void nextLoginClearsTheOldMessageAtOnce()
    {
        fake->enqueue(FakeResponse::json(200, {{"status", false}}));
        QVERIFY(!login());
        QCOMPARE(provider->errorMessage(), std::optional<QString>("Login failed"));

        seen.clear();
        fake->enqueue(loginAnswer());
        QVERIFY(login());
        // The old message disappears in the same notification that raises the loading flag, not
        // when the new answer comes in.
        QCOMPARE(seen.first(), Seen(true, kNoMessage));
        QVERIFY(!provider->errorMessage());
    }

    void loadingWhileTheRequestRuns()
    {
        fake->on("POST", "/api/login", loginAnswer().after(300));
        auto task = provider->login(QStringLiteral("owner@club.pk"), QStringLiteral("secret1"));
        // Nothing has run the event loop yet, so login has to raise the flag before it first
        // suspends.
        QVERIFY(provider->isLoading());
        QVERIFY(fake->waitForRequests(1));
        QVERIFY(provider->isLoading());
        QVERIFY(QCoro::waitFor(std::move(task)));
        QVERIFY(!provider->isLoading());
    }

    void deviceLockRefusalIsTheMessage()
    {
        // The lock belongs to id 3 while the scripted login answers with id 7, so a login the
        // service accepts is still refused on the device.
        LockedAccountDao::instance().saveLockedAccount(QStringLiteral("first@club.pk"), 3);
        fake->on("POST", "/api/login", loginAnswer());
        fake->on("POST", "/api/account-exists", FakeResponse::json(200, {{"exists", true}}));
        QVERIFY(!login());
        QCOMPARE(provider->errorMessage().value_or(kNoMessage),
                 QStringLiteral("This device is locked to account \"first@club.pk\". "
                                "Only one account is allowed per device."));
        QVERIFY(!SessionManager::instance().isLoggedIn());
    }

    void forgotPassword_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sent") << QByteArray("{\"status\":true}") << kNoMessage;
        QTest::newRow("refused") << QByteArray("{\"status\":false,\"message\":\"Unknown address\"}")
                                 << "Unknown address";
    }
    void forgotPassword()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        fake->on("POST", "/api/forgot-password", FakeResponse::raw(200, body, "application/json"));

        const auto r = runTask(provider->forgotPassword(QStringLiteral("owner@club.pk")));

        QVERIFY(!r.threw);
        QCOMPARE(r.value->value_or(kNoMessage), expected);
        // Two entries where login gives three: the outcome goes back as the return value, so no
        // notification follows the end of loading.
        QCOMPARE(seen, (QList<Seen>{{true, kNoMessage}, {false, kNoMessage}}));
        // The recovery screen shows its own answer; the login message is not touched.
        QVERIFY(!provider->errorMessage());
    }

    void logoutNotifiesOnceSignedOut()
    {
        QCoro::waitFor(SessionManager::instance().saveSession(QStringLiteral("owner@club.pk"), QStringLiteral("admin"),
                                                              QStringLiteral("tok-1"), 7, QStringLiteral("Owner")));
        // The 500 answer shows that signing out locally does not depend on the service agreeing.
        fake->on("POST", "/api/logout", FakeResponse::json(500, {}));
        // Starts as true, so the final check also fails if no notification arrives.
        bool signedInAtNotify = true;
        connect(provider.get(), &AuthProvider::changed, this,
                [&signedInAtNotify] { signedInAtNotify = SessionManager::instance().isLoggedIn(); });

        QVERIFY(!runTask(provider->logout()).threw);

        QCOMPARE(seen.size(), 1);
        QVERIFY(!signedInAtNotify);
    }

    void providerGoneBeforeTheAnswer()
    {
        fake->on("POST", "/api/login", loginAnswer().after(200));
        auto task = provider->login(QStringLiteral("owner@club.pk"), QStringLiteral("secret1"));
        // Makes sure the request is out and the coroutine suspended on its answer before the
        // provider is destroyed.
        QVERIFY(fake->waitForRequests(1));
        provider.reset();
        // Finishes without touching the destroyed object (the sanitizer build would say).
        QVERIFY(QCoro::waitFor(std::move(task)));
    }
};

QTEST_GUILESS_MAIN(TestAuthProvider)
#include "tst_auth_provider.moc"
