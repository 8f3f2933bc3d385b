/*
 * Checks login, logout and password recovery from the request on the wire down to what remains in
 * the session, the secret store and the device lock table. A case scripts the server's answers,
 * runs the coroutine to its end, compares the returned message and then inspects those stores and
 * the requests received. A login has to get through the checks on the answer and the device lock
 * before the sync hook runs, and a refusal on the way must leave the device signed out and
 * unsynced. The service, session, lock and API client are singletons that outlive a case, so init
 * sets them up anew and cleanup takes back the hook, the settings and the database.
 */
#include "core/AppConfig.h"
#include "core/network/ApiClient.h"
#include "core/session/MemorySecretStore.h"
#include "core/session/SessionManager.h"
#include "database/dao/LockedAccountDao.h"
#include "database/repositories/StoredDeviceLock.h"
#include "database/db/DatabaseHelper.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/RunTask.h"
#include "fixtures/TestEnv.h"
#include "services/AuthService.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QCoroTimer>
#include <QTest>
#include <QTimer>

#include <memory>
#include <stdexcept>

using namespace std::chrono_literals;

namespace {

// Password and token are distinctive texts, so secretsNeverReachTheLog can search log lines for
// them with little risk of a chance match.
const QString kPassword = QStringLiteral("Snooker#147 break");
const QString kToken = QStringLiteral("tok-4f0c2b9e77d1");
// Stands for the absent message of a successful login, so one string comparison covers both
// outcomes and a failure prints the message that came instead.
const QString kSignedIn = QStringLiteral("<signed in>");

// The address comes from the caller, so a case can let the service report it in another letter
// case than the one typed.
QJsonObject userObject(qint64 id, const QString &email)
{
    return {{"id", id}, {"username", "Cue Masters"}, {"email", email}, {"role", "admin"}};
}

FakeResponse loginAnswer(qint64 id, const QString &email)
{
    return FakeResponse::json(
        200, {{"status", true}, {"message", "Login successful"}, {"token", kToken}, {"user", userObject(id, email)}});
}

// Scripted answers the table-driven cases refer to by name.
FakeResponse answerNamed(const QString &name)
{
    if (name == QLatin1String("exists"))
        return FakeResponse::json(200, {{"exists", true}});
    if (name == QLatin1String("gone"))
        return FakeResponse::json(200, {{"exists", false}});
    if (name == QLatin1String("server error"))
        return FakeResponse::json(500, {{"message", "Database unavailable"}});
    if (name == QLatin1String("token refused"))
        return FakeResponse::json(401, {{"message", "Unauthenticated."}});
    if (name == QLatin1String("dropped"))
        return FakeResponse::dropped();
    // 1500 ms is five times the 300 ms limit set by the cases that use this answer, so the client
    // gives up first.
    if (name == QLatin1String("late"))
        return FakeResponse::json(200, {{"exists", false}}).after(1500);
    // A misspelt name in a data table stops the run here instead of turning into a default answer
    // that a case might accept. qFatal does not return, so no value is needed after it.
    qFatal("no answer named %s", qPrintable(name));
}

// Every log line while alive.
class LogCapture
{
public:
    // Qt takes a plain function pointer as message handler, hence the static handler and static
    // members. One instance at a time: a second would clear the lines of the first and store
    // handler as its own predecessor, so that handler would call itself without end.
    LogCapture()
    {
        s_lines.clear();
        s_previous = qInstallMessageHandler(handler);
    }
    // Gives messages back to the handler that was active before, for the cases that follow.
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    // Returns a copy, so messages logged while a caller walks the list do not change it.
    QStringList lines() const { return s_lines; }

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
    {
        // The line is recorded before it is passed on, so it is kept even if the previous handler
        // ends the program.
        s_lines << msg;
        if (s_previous)
            s_previous(type, context, msg);
    }
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

} // namespace

class TestAuthService : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeHttpServer> fake;
    // These three are written inside the sync hook from init. They record the state at the moment
    // the sync ran, which can't be told from the state after the login.
    int syncCalls = 0;
    bool signedInDuringSync = false;
    bool lockedDuringSync = false;

    AuthService &auth() { return AuthService::instance(); }
    SessionManager &session() { return SessionManager::instance(); }
    LockedAccountDao &lock() { return LockedAccountDao::instance(); }

    // The message of a failed login, kSignedIn when it succeeded.
    QString login(const QString &email, const QString &password = kPassword)
    {
        const auto r = runTask(auth().login(email, password));
        // An exception becomes a text of its own, so a case that expects a message fails showing
        // what was thrown instead of reading a missing value.
        if (r.threw)
            return QStringLiteral("<threw: %1>").arg(r.error);
        return r.value->value_or(kSignedIn);
    }

    // Keeps the order of arrival, so first() is the earliest request to that path. Needed where a
    // login leads to further requests and lastRequest would not say enough.
    QList<FakeRequest> requestsTo(const QByteArray &path) const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : fake->requests())
            if (request.path == path)
                found << request;
        return found;
    }

    // Looks at the session object and at the secret store, since a token left in the store would
    // outlast a session cleared in memory. A failing QVERIFY returns from this helper alone: the
    // case is marked as failed, but its remaining lines still run.
    void verifySignedOut()
    {
        QVERIFY(!session().isLoggedIn());
        QVERIFY(session().token().isEmpty());
        QVERIFY(!session().userId());
        QVERIFY(!env->secrets()->entries().contains(QStringLiteral("auth_token")));
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        DatabaseHelper::instance().setDatabasePathForTesting(env->path(QStringLiteral("tavrel.db")));
        // Several cases end signed in and cleanup does not sign out, so the session is initialised
        // again here, once the new environment is in place.
        QCoro::waitFor(session().init());
        ApiClient::instance().resetSettingsForTesting();
        fake = std::make_unique<FakeHttpServer>();
        QVERIFY(fake->isListening());
        // From here until the fake is destroyed, the configured service address points at it.
        fake->useAsService();
        // Hands the service the stored lock, so what it decides on and writes can be prepared and
        // read back through lock().
        auth().setDeviceLock(&StoredDeviceLock::instance());
        syncCalls = 0;
        signedInDuringSync = lockedDuringSync = false;
        // The body awaits nothing, so the co_return is what makes this lambda a coroutine. Cases
        // that need another behaviour replace the hook.
        auth().setFullSync([this]() -> QCoro::Task<> {
            ++syncCalls;
            signedInDuringSync = session().isLoggedIn();
            lockedDuringSync = lock().getLockedAccount().has_value();
            co_return;
        });
    }

    void cleanup()
    {
        // The hook goes first, while the session and the database it reads are still set up. env
        // goes last because the database file was placed under its path.
        auth().setFullSync(nullptr);
        fake.reset();
        ApiClient::instance().resetSettingsForTesting();
        DatabaseHelper::instance().resetForTesting();
        env.reset();
    }

    void firstLoginSignsInLocksTheDeviceAndSyncs()
    {
        fake->on("POST", "/api/login", loginAnswer(7, QStringLiteral("owner@club.pk")));

        // The lock keeps the address as typed; the session keeps the service's.
        QCOMPARE(login(QStringLiteral("Owner@Club.pk")), kSignedIn);

        // With no lock stored there is no account to ask about, so the login request stands alone.
        QCOMPARE(fake->requests().size(), 1);
        const FakeRequest request = fake->lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/api/login"));
        // Compared byte for byte: the address leaves with its capitals, and the keys are in
        // alphabetical order, as QJsonObject writes them.
        QCOMPARE(request.body, QByteArray("{\"email\":\"Owner@Club.pk\",\"password\":\"Snooker#147 break\"}"));
        // No token is held yet. The account check in deviceLock, by contrast, carries the new one.
        QVERIFY(!request.hasHeader("Authorization"));

        QVERIFY(session().isLoggedIn());
        QCOMPARE(session().token(), kToken);
        // The token has to reach the secret store as well as the session object.
        QCOMPARE(env->secrets()->entries().value(QStringLiteral("auth_token")), kToken);
        QCOMPARE(session().userId(), std::optional<qint64>(7));
        QCOMPARE(session().username().value_or("<none>"), QStringLiteral("Cue Masters"));
        QCOMPARE(session().email().value_or("<none>"), QStringLiteral("owner@club.pk"));
        QCOMPARE(session().role().value_or("<none>"), QStringLiteral("admin"));

        const auto row = lock().getLockedAccount();
        QVERIFY(row);
        QCOMPARE(row->value(QStringLiteral("email")).toString(), QStringLiteral("Owner@Club.pk"));
        QCOMPARE(row->value(QStringLiteral("user_id")).toLongLong(), 7);

        QCOMPARE(syncCalls, 1);
        // Taken inside the hook, these two flags prove the order: session and lock are both in
        // place before the sync starts.
        QVERIFY(signedInDuringSync);
        QVERIFY(lockedDuringSync);
    }

    void userWithoutFieldsTakesDefaults()
    {
        // An empty user object counts as user data, unlike the missing or null user in
        // loginFailures, so the login succeeds and absent fields take defaults.
        fake->on("POST", "/api/login", FakeResponse::json(200, {{"token", kToken}, {"user", QJsonObject{}}}));
        QCOMPARE(login(QStringLiteral("owner@club.pk")), kSignedIn);
        QCOMPARE(session().userId(), std::optional<qint64>(0));
        QCOMPARE(session().role().value_or("<none>"), QStringLiteral("user"));
        QCOMPARE(session().email().value_or("<none>"), QString(""));
        // The lock row is written with the default id 0 rather than left out.
        QCOMPARE(lock().getLockedAccount()->value(QStringLiteral("user_id")).toLongLong(), 0);
    }

    void loginFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        // Puts a valid token in front of a raw JSON value for the user, so the failure of such a
        // row comes from the user part. rest has to be JSON text, such as null, a quoted string or
        // an object.
        const auto user = [](const char *rest) {
            return QByteArray("{\"token\":\"tok-4f0c2b9e77d1\",\"user\":") + rest + "}";
        };
        QTest::newRow("status false with message")
            << 200 << QByteArray("{\"status\":false,\"message\":\"Account suspended\"}") << "Account suspended";
        QTest::newRow("status false without message") << 200 << QByteArray("{\"status\":false}") << "Login failed";
        // A message of blanks counts as no message, so the default text is shown instead of an
        // empty-looking one.
        QTest::newRow("status false, blank message")
            << 200 << QByteArray("{\"status\":false,\"message\":\"  \"}") << "Login failed";
        // The status flag outweighs a token and a user that would be enough without it.
        QTest::newRow("status false despite token and user")
            << 200 << QByteArray("{\"status\":false,\"token\":\"t\",\"user\":{\"id\":1}}") << "Login failed";
        QTest::newRow("no token") << 200 << QByteArray("{\"status\":true,\"user\":{\"id\":1}}")
                                  << "Invalid response from server";
        // Empty and null tokens end in the same message as a missing one.
        QTest::newRow("empty token") << 200 << QByteArray("{\"token\":\"\",\"user\":{\"id\":1}}")
                                     << "Invalid response from server";
        QTest::newRow("null token") << 200 << QByteArray("{\"token\":null,\"user\":{\"id\":1}}")
                                    << "Invalid response from server";
        QTest::newRow("no user") << 200 << QByteArray("{\"status\":true,\"token\":\"tok-4f0c2b9e77d1\"}")
                                 << "User data missing in response";
        QTest::newRow("null user") << 200 << user("null") << "User data missing in response";
        // A missing or null user has a message of its own, while a user of the wrong type ends in
        // the general one.
        QTest::newRow("user is a text") << 200 << user("\"owner\"") << "Something went wrong. Please try again.";
        // An id of the wrong type fails the login. It does not fall back to 0 as a missing id does
        // in userWithoutFieldsTakesDefaults.
        QTest::newRow("user id is a text")
            << 200 << user("{\"id\":\"seven\"}") << "Something went wrong. Please try again.";
        // Nobody is signed in at this point, so the 401 means a wrong password and the service's
        // own wording is passed on.
        QTest::newRow("wrong password (401 without a token held)")
            << 401 << QByteArray("{\"message\":\"Invalid email or password.\"}") << "Invalid email or password.";
        QTest::newRow("validation refusal")
            << 422 << QByteArray("{\"message\":\"The email field is required.\"}") << "The email field is required.";
        QTest::newRow("too many attempts, shown as the service words it")
            << 429
            << QByteArray("{\"status\":false,\"message\":\"Too many sign-in attempts. Try again in 15 minutes.\"}")
            << "Too many sign-in attempts. Try again in 15 minutes.";
        // The error field serves as the message when there is no message field.
        QTest::newRow("error field only")
            << 429 << QByteArray("{\"error\":\"Too many attempts\"}") << "Too many attempts";
        // A JSON body without any text gives another message than the HTML page in the next row,
        // which can't be read as JSON.
        QTest::newRow("bare server error") << 500 << QByteArray("{}") << "Server error";
        QTest::newRow("HTML error page") << 502 << QByteArray("<html>Bad gateway</html>") << "Something went wrong";
        // Valid JSON with status 200, yet an array: it is treated like an unreadable body, not
        // like an answer without a token.
        QTest::newRow("answer not an object") << 200 << QByteArray("[]") << "Something went wrong";
    }
    void loginFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // Sent as raw bytes because some rows are HTML or an array, which could not be given as a
        // JSON object.
        fake->on("POST", "/api/login", FakeResponse::raw(status, body, "application/json"));

        QCOMPARE(login(QStringLiteral("owner@club.pk")), expected);

        verifySignedOut();
        // A lock written before the failure would tie the device to an account that did not get
        // signed in.
        QVERIFY(!lock().getLockedAccount());
        QCOMPARE(syncCalls, 0);
        // A failed login is not sent again, not even after the 500 and 502 rows.
        QCOMPARE(fake->requests().size(), 1);
    }

    void transportFailures_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("connection dropped") << "dropped"
                                            << "No internet connection";
        QTest::newRow("no answer in time") << "late"
                                           << "Connection timed out";
    }
    void transportFailures()
    {
        QFETCH(QString, answer);
        QFETCH(QString, expected);
        // Makes the late answer of 1500 ms run into the limit after 300 ms. cleanup resets the
        // setting, so other cases are not affected.
        ApiClient::instance().setTimeout(300ms);
        fake->on("POST", "/api/login", answerNamed(answer));

        QCOMPARE(login(QStringLiteral("owner@club.pk")), expected);
        verifySignedOut();
        QVERIFY(!lock().getLockedAccount());
        QCOMPARE(syncCalls, 0);
    }

    void serviceNotRunning()
    {
        QString address;
        {
            // Lets the system pick a port and gives it up at the end of the block, since a fixed
            // number might be in use on the machine that runs the test.
            FakeHttpServer closed;
            address = closed.baseUrl();
        } // nothing listens there any more
        // Changes the address in a copy of the current configuration, so the other settings stay
        // as they are.
        AppConfig config = AppConfig::current();
        config.serviceBaseUrl = address;
        AppConfig::setCurrent(config); // put back when the fake of this case goes

        QCOMPARE(login(QStringLiteral("owner@club.pk")), QStringLiteral("No internet connection"));
        verifySignedOut();
    }

    // The first two columns are the lock stored beforehand, the next two the account that signs
    // in. If they differ and the lock has an address, the service is asked whether the locked
    // account still exists, and a clear no is what lets the device pass to the new account.
    void deviceLock_data()
    {
        QTest::addColumn<QString>("lockEmail");
        QTest::addColumn<qint64>("lockUserId");
        QTest::addColumn<QString>("email");
        QTest::addColumn<qint64>("userId");
        QTest::addColumn<QString>("existsAnswer"); // empty: no account check expected
        QTest::addColumn<bool>("refused");

        QTest::newRow("same account again")
            << "owner@club.pk" << qint64(7) << "owner@club.pk" << qint64(7) << "" << false;
        QTest::newRow("other account, first still on the service")
            << "first@club.pk" << qint64(3) << "second@club.pk" << qint64(7) << "exists" << true;
        QTest::newRow("other account, first gone from the service")
            << "first@club.pk" << qint64(3) << "second@club.pk" << qint64(7) << "gone" << false;
        // A check without a usable answer counts as a yes. This row and the next three all refuse,
        // so an outage does not release the device.
        QTest::newRow("account check fails")
            << "first@club.pk" << qint64(3) << "second@club.pk" << qint64(7) << "server error" << true;
        QTest::newRow("account check unreachable")
            << "first@club.pk" << qint64(3) << "second@club.pk" << qint64(7) << "dropped" << true;
        QTest::newRow("account check too slow")
            << "first@club.pk" << qint64(3) << "second@club.pk" << qint64(7) << "late" << true;
        QTest::newRow("account check refuses the new token")
            << "first@club.pk" << qint64(3) << "second@club.pk" << qint64(7) << "token refused" << true;
        // Addresses are compared with regard to letter case: id 7 matches on both sides, yet the
        // check is made and the login refused.
        QTest::newRow("same e-mail typed in other letter case")
            << "owner@club.pk" << qint64(7) << "OWNER@club.pk" << qint64(7) << "exists" << true;
        // The address matches but the id went from 7 to 12, so both have to agree for the check to
        // be skipped.
        QTest::newRow("same e-mail, account made anew")
            << "owner@club.pk" << qint64(7) << "owner@club.pk" << qint64(12) << "exists" << true;
        // Without an address there is nothing to ask the service about, so the lock gives way
        // although it holds id 3.
        QTest::newRow("lock without an e-mail") << "" << qint64(3) << "second@club.pk" << qint64(7) << "" << false;
    }
    void deviceLock()
    {
        QFETCH(QString, lockEmail);
        QFETCH(qint64, lockUserId);
        QFETCH(QString, email);
        QFETCH(qint64, userId);
        QFETCH(QString, existsAnswer);
        QFETCH(bool, refused);
        ApiClient::instance().setTimeout(300ms);
        lock().saveLockedAccount(lockEmail, lockUserId);
        fake->on("POST", "/api/login", loginAnswer(userId, email));
        if (!existsAnswer.isEmpty())
            fake->on("POST", "/api/account-exists", answerNamed(existsAnswer));

        const QString result = login(email);

        const QList<FakeRequest> checks = requestsTo("/api/account-exists");
        if (existsAnswer.isEmpty()) {
            QVERIFY(checks.isEmpty());
        } else {
            QVERIFY(!checks.isEmpty());
            // The question is about the account that holds the lock, not the one signing in.
            QCOMPARE(checks.first().json(), (QJsonObject{{"email", lockEmail}}));
            // The check already uses the token from the login just answered. If it then refuses,
            // that token has to be dropped, which verifySignedOut confirms below.
            QCOMPARE(checks.first().header("Authorization"), "Bearer " + kToken.toUtf8());
        }

        const auto row = lock().getLockedAccount();
        QVERIFY(row);
        if (refused) {
            // The text names the lock's address as stored, so in the letter case row it differs
            // from what was typed.
            QCOMPARE(result, QStringLiteral("This device is locked to account \"%1\". "
                                            "Only one account is allowed per device.")
                                 .arg(lockEmail));
            verifySignedOut();
            // A refused login must leave the lock as it was; otherwise a second attempt would find
            // the device locked to the new account.
            QCOMPARE(row->value(QStringLiteral("email")).toString(), lockEmail);
            QCOMPARE(row->value(QStringLiteral("user_id")).toLongLong(), lockUserId);
            QCOMPARE(syncCalls, 0);
        } else {
            QCOMPARE(result, kSignedIn);
            QVERIFY(session().isLoggedIn());
            QCOMPARE(session().token(), kToken);
            // The row now names the account that signed in. When the first account is gone, the
            // lock has moved from id 3 to id 7.
            QCOMPARE(row->value(QStringLiteral("email")).toString(), email);
            QCOMPARE(row->value(QStringLiteral("user_id")).toLongLong(), userId);
            QCOMPARE(syncCalls, 1);
        }
    }

    void failingSyncDoesNotFailTheLogin()
    {
        auth().setFullSync([this]() -> QCoro::Task<> {
            ++syncCalls;
            // The co_return after the throw is not reached, but it makes the lambda a coroutine:
            // the exception is kept in the task and comes out where login awaits it, not at the
            // call.
            throw std::runtime_error("tables: list fetch failed");
            co_return;
        });
        fake->on("POST", "/api/login", loginAnswer(7, QStringLiteral("owner@club.pk")));

        QCOMPARE(login(QStringLiteral("owner@club.pk")), kSignedIn);
        QCOMPARE(syncCalls, 1);
        QVERIFY(session().isLoggedIn());
    }

    void loginWaitsForTheSync()
    {
        bool syncFinished = false;
        auth().setFullSync([&syncFinished]() -> QCoro::Task<> {
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(200);
            // Suspends the hook for 200 ms. A login that started the sync without awaiting it
            // would return with syncFinished still false.
            co_await timer;
            syncFinished = true;
        });
        fake->on("POST", "/api/login", loginAnswer(7, QStringLiteral("owner@club.pk")));

        QCOMPARE(login(QStringLiteral("owner@club.pk")), kSignedIn);
        QVERIFY(syncFinished);
    }

    void withoutSyncHookLoginStillSucceeds()
    {
        // Removes the hook set by init, so login has to cope with there being none to call.
        auth().setFullSync(nullptr);
        fake->on("POST", "/api/login", loginAnswer(7, QStringLiteral("owner@club.pk")));
        QCOMPARE(login(QStringLiteral("owner@club.pk")), kSignedIn);
        QVERIFY(session().isLoggedIn());
    }

    void databaseFailureLeavesTheDeviceSignedOut()
    {
        // Dropped after init, so the request itself succeeds and the failure comes from the lock
        // table, when the service has already handed out a token.
        QSqlQuery(DatabaseHelper::instance().database()).exec(QStringLiteral("DROP TABLE locked_account"));
        fake->on("POST", "/api/login", loginAnswer(7, QStringLiteral("owner@club.pk")));

        // The user gets the general text, not the database's error.
        QCOMPARE(login(QStringLiteral("owner@club.pk")), QStringLiteral("Something went wrong. Please try again."));
        verifySignedOut();
        QCOMPARE(syncCalls, 0);
    }

    void secretsNeverReachTheLog()
    {
        // Declared first so that it outlives each step of the case, including the logout at the
        // end.
        LogCapture log;
        ApiClient::instance().setTimeout(300ms);
        // A successful login, a refused one, and failures of every kind.
        fake->enqueue(loginAnswer(7, QStringLiteral("owner@club.pk")));
        QCOMPARE(login(QStringLiteral("owner@club.pk")), kSignedIn);
        // The first login locked the device to id 7, so id 8 leads to the account check. That
        // check takes the next queued answer, the 500, and the login is refused.
        fake->enqueue(loginAnswer(8, QStringLiteral("other@club.pk")));
        fake->enqueue(FakeResponse::json(500, {}));
        QVERIFY(kSignedIn != login(QStringLiteral("other@club.pk")));
        // The user can't be read, but the token has been received by then. An error text quoting
        // the body would bring it into the log.
        fake->enqueue(
            FakeResponse::raw(200, "{\"token\":\"tok-4f0c2b9e77d1\",\"user\":{\"id\":\"x\"}}", "application/json"));
        QVERIFY(kSignedIn != login(QStringLiteral("owner@club.pk")));
        // An error page that repeats the password, to catch a client that logs bodies it can't
        // parse.
        fake->enqueue(FakeResponse::raw(500, "<html>" + kPassword.toUtf8() + "</html>"));
        QVERIFY(kSignedIn != login(QStringLiteral("owner@club.pk")));
        // Comes after 1000 ms against the limit of 300 ms, so this login ends in the timeout path.
        fake->enqueue(FakeResponse::json(200, {}).after(1000));
        QVERIFY(kSignedIn != login(QStringLiteral("owner@club.pk")));
        QCoro::waitFor(auth().logout());

        // With no captured lines the loop below would pass without having checked anything.
        QVERIFY(!log.lines().isEmpty());
        for (const QString &line : log.lines()) {
            QVERIFY2(!line.contains(kPassword), qPrintable(line));
            QVERIFY2(!line.contains(kToken), qPrintable(line));
        }
    }

    void forgotPassword_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // empty: success
        QTest::newRow("accepted") << 200 << QByteArray("{\"status\":true,\"message\":\"Check your inbox\"}") << "";
        QTest::newRow("refused with message")
            << 200 << QByteArray("{\"status\":false,\"message\":\"No account with that e-mail\"}")
            << "No account with that e-mail";
        QTest::newRow("refused without message") << 200 << QByteArray("{\"status\":false}") << "Request failed";
        // A missing status is not a success, even with HTTP 200: the message is shown as the
        // reason for the refusal.
        QTest::newRow("no status, message") << 200 << QByteArray("{\"message\":\"Try later\"}") << "Try later";
        QTest::newRow("no status, no message") << 200 << QByteArray("{}") << "Request failed";
        // The text "true" is not accepted in place of the boolean.
        QTest::newRow("status as text") << 200 << QByteArray("{\"status\":\"true\"}") << "Request failed";
        QTest::newRow("validation refusal")
            << 422 << QByteArray("{\"message\":\"The email field must be a valid email address.\"}")
            << "The email field must be a valid email address.";
        QTest::newRow("HTML error page") << 500 << QByteArray("<html>oops</html>") << "Something went wrong";
    }
    void forgotPassword()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        fake->on("POST", "/api/forgot-password", FakeResponse::raw(status, body, "application/json"));

        const auto r = runTask(auth().forgotPassword(QStringLiteral("owner@club.pk")));

        QVERIFY(!r.threw);
        // Success is an absent message, which value_or turns into the empty text used in the
        // table.
        QCOMPARE(r.value->value_or(QString()), expected);
        QCOMPARE(fake->requests().size(), 1);
        QCOMPARE(fake->lastRequest().method, QByteArray("POST"));
        QCOMPARE(fake->lastRequest().body, QByteArray("{\"email\":\"owner@club.pk\"}"));
    }

    void forgotPasswordOffline()
    {
        fake->on("POST", "/api/forgot-password", FakeResponse::dropped());
        const auto r = runTask(auth().forgotPassword(QStringLiteral("owner@club.pk")));
        QCOMPARE(*r.value, QStringLiteral("No internet connection"));
    }

    // There is no column for the outcome because it is the same in every row: the device ends up
    // signed out whatever the service answers.
    void logout_data()
    {
        QTest::addColumn<QString>("answer"); // empty: the service accepts
        QTest::newRow("service accepts") << "";
        QTest::newRow("service fails") << "server error";
        QTest::newRow("token already refused") << "token refused";
        QTest::newRow("service unreachable") << "dropped";
    }
    void logout()
    {
        QFETCH(QString, answer);
        // Lock and session are written directly, so this case does not depend on a working login.
        lock().saveLockedAccount(QStringLiteral("owner@club.pk"), 7);
        QCoro::waitFor(session().saveSession(QStringLiteral("owner@club.pk"), QStringLiteral("admin"), kToken, 7,
                                             QStringLiteral("Cue Masters")));
        fake->on("POST", "/api/logout",
                 answer.isEmpty() ? FakeResponse::json(200, {{"message", "Logged out"}}) : answerNamed(answer));

        const TaskOutcome r = runTask(auth().logout());

        QVERIFY2(!r.threw, qPrintable(r.error));
        const QList<FakeRequest> calls = requestsTo("/api/logout");
        QVERIFY(!calls.isEmpty());
        QCOMPARE(calls.first().body, QByteArray("{}"));
        // The request has to be built while the token is still held. Clearing the session first
        // would send it without the header.
        QCOMPARE(calls.first().header("Authorization"), "Bearer " + kToken.toUtf8());
        verifySignedOut();
        // verifySignedOut does not look at the address, so it is checked here.
        QVERIFY(!session().email());
        // The device stays locked to the account that signed out.
        QVERIFY(!lock().isAccountAllowed(QStringLiteral("other@club.pk"), 9));
        QVERIFY(lock().isAccountAllowed(QStringLiteral("owner@club.pk"), 7));
    }
};

QTEST_GUILESS_MAIN(TestAuthService)
#include "tst_auth_service.moc"
