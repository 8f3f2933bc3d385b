/*
 * Checks how the API client turns requests into HTTP and answers into values or staff-readable
 * errors, by running it against a local fake server that records what it receives. Most tests
 * script an answer, run one call to its end, then compare the result with the recorded request,
 * the stored session and the count of session-expired hook calls. The client, session,
 * configuration, hook and proxy are process-wide, so they are set up again around each test.
 * Expected warnings must be announced before the call that logs them, because an announced message
 * that never comes fails the test.
 */
#include "core/AppConfig.h"
#include "core/AppHooks.h"
#include "core/network/ApiClient.h"
#include "core/network/ApiException.h"
#include "core/session/MemorySecretStore.h"
#include "core/session/SessionManager.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/RunTask.h"
#include "fixtures/TestEnv.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;

// The data functions run before init, when no fake server exists yet. Rows that need its address
// therefore carry the words FAKE or PORT, which the test function replaces.
class TestApiClient : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    std::unique_ptr<FakeHttpServer> fake;
    // Raised by the hook installed in init. It tells whether an answer was treated as the end of
    // the session and how many times.
    int hookCalls = 0;

    ApiClient &api() { return ApiClient::instance(); }
    SessionManager &session() { return SessionManager::instance(); }

    // Stores a session directly, without a request, so the fake server's record stays free of
    // sign-in traffic. Tests tell sessions apart by the token.
    void signIn(const QString &token)
    {
        QCoro::waitFor(session().saveSession(QStringLiteral("owner@club.pk"), QStringLiteral("admin"), token, 7,
                                             QStringLiteral("Owner")));
    }

    // Changes only the service address and keeps the rest of the current configuration.
    static void setBaseUrl(const QString &url)
    {
        AppConfig config = AppConfig::current();
        config.serviceBaseUrl = url;
        AppConfig::setCurrent(config);
    }

    // Gives -1 for a missing name. That is why the caller first checks that one index is not
    // negative before comparing positions.
    static qsizetype indexOf(const QList<QByteArray> &names, const char *name)
    {
        return names.indexOf(QByteArray(name));
    }

private slots:
    // The test environment comes first, because the session reads its stored state in init. Client
    // settings go back to their defaults, so limits set by an earlier test do not carry over.
    void init()
    {
        env = std::make_unique<TestEnv>();
        QCoro::waitFor(session().init());
        api().resetSettingsForTesting();
        fake = std::make_unique<FakeHttpServer>();
        QVERIFY(fake->isListening());
        fake->useAsService();
        hookCalls = 0;
        // The hook captures this test object and replaces whatever an earlier test left there,
        // including the empty hook of one test.
        AppHooks::onSessionExpired() = [this] { ++hookCalls; };
    }

    void cleanup()
    {
        fake.reset();
        api().resetSettingsForTesting();
        // One test routes the whole process through a proxy; left in place, it would affect the
        // requests of the tests after it.
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        env.reset();
    }

    // A relative endpoint goes under the base URL; one that starts with "http" is
    // sent where it says.
    void addressRule_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QByteArray>("expectedPath");
        QTest::newRow("relative") << "/api/allmembers" << QByteArray("/base/api/allmembers");
        QTest::newRow("relative with query") << "/api/all?page=2" << QByteArray("/base/api/all?page=2");
        QTest::newRow("full address unchanged") << "FAKE/api/other" << QByteArray("/api/other");
    }
    void addressRule()
    {
        QFETCH(QString, endpoint);
        QFETCH(QByteArray, expectedPath);
        // The extra "/base" path makes the two cases differ: a relative endpoint must arrive with
        // it in front, a full address without it.
        setBaseUrl(fake->baseUrl() + QStringLiteral("/base"));
        endpoint.replace(QStringLiteral("FAKE"), fake->baseUrl());
        fake->on("*", expectedPath, FakeResponse::json(200, {{QStringLiteral("ok"), true}}));

        const auto r = runTask(api().get(endpoint));
        QVERIFY2(!r.threw, qPrintable(r.error));
        QCOMPARE(fake->lastRequest().path, expectedPath);
    }

    // The three headers in order; the token is read from the session at every
    // request, so a new sign-in or a sign-out counts from the next request on.
    void headersFollowTheSession()
    {
        fake->on("*", "/api/x", FakeResponse::json(200, {}));

        // Nobody is signed in yet, so the Authorization header must be missing altogether, not
        // just empty.
        QVERIFY(!runTask(api().get(QStringLiteral("/api/x"))).threw);
        FakeRequest r = fake->lastRequest();
        QCOMPARE(r.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(r.header("Accept"), QByteArray("application/json"));
        QVERIFY(!r.hasHeader("Authorization"));

        signIn(QStringLiteral("tok-1"));
        QVERIFY(!runTask(api().post(QStringLiteral("/api/x"), JsonBody())).threw);
        r = fake->lastRequest();
        QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok-1"));
        const QList<QByteArray> names = r.headerNames();
        // With the first index known to be 0 or more, the two comparisons below also prove that
        // the other headers are present, as a missing one would be -1.
        QVERIFY(indexOf(names, "content-type") >= 0);
        QVERIFY(indexOf(names, "content-type") < indexOf(names, "accept"));
        QVERIFY(indexOf(names, "accept") < indexOf(names, "authorization"));
        // A header set twice, once by the client and once by Qt, would show up here as two.
        QCOMPARE(names.count(QByteArray("content-type")), 1);

        signIn(QStringLiteral("tok-2"));
        QVERIFY(!runTask(api().deleteResource(QStringLiteral("/api/x"))).threw);
        QCOMPARE(fake->lastRequest().header("Authorization"), QByteArray("Bearer tok-2"));

        // After a sign-out the next request must carry no token, although the same client has just
        // sent tok-2.
        QCoro::waitFor(session().clearSession());
        QVERIFY(!runTask(api().put(QStringLiteral("/api/x"), JsonBody())).threw);
        QVERIFY(!fake->lastRequest().hasHeader("Authorization"));
    }

    void methodsAndJsonBodies()
    {
        fake->on("*", "/api/x", FakeResponse::json(200, {{QStringLiteral("data"), 1}}));
        // The fields are added in an order that is not alphabetical. The exact text expected below
        // shows that JsonBody keeps this order; sorted keys would put "cost" first.
        JsonBody body;
        body.add(QStringLiteral("name"), QStringLiteral("Ali \"Khan\""))
            .add(QStringLiteral("cost"), 12.5)
            .add(QStringLiteral("quantity"), 3);

        const auto posted = runTask(api().post(QStringLiteral("/api/x"), body));
        QVERIFY(!posted.threw);
        QCOMPARE(posted.value->value(QStringLiteral("data")).toInt(), 1);
        QCOMPARE(fake->lastRequest().method, QByteArray("POST"));
        // Also fixes how values are written: quotes inside a name are escaped, 12.5 keeps its
        // fraction and 3 gets none.
        QCOMPARE(fake->lastRequest().body, QByteArray("{\"name\":\"Ali \\\"Khan\\\"\",\"cost\":12.5,\"quantity\":3}"));

        // A plain QVariantMap is accepted as a body too.
        QVERIFY(!runTask(api().put(QStringLiteral("/api/x"), QVariantMap{{QStringLiteral("a"), 1}})).threw);
        QCOMPARE(fake->lastRequest().method, QByteArray("PUT"));
        QCOMPARE(fake->lastRequest().body, QByteArray(R"({"a":1})"));

        // An empty body is still a JSON object (the logout sends one).
        QVERIFY(!runTask(api().post(QStringLiteral("/api/x"), {})).threw);
        QCOMPARE(fake->lastRequest().body, QByteArray("{}"));

        QVERIFY(!runTask(api().get(QStringLiteral("/api/x"))).threw);
        QCOMPARE(fake->lastRequest().method, QByteArray("GET"));
        QVERIFY(fake->lastRequest().body.isEmpty());

        QVERIFY(!runTask(api().deleteResource(QStringLiteral("/api/x"))).threw);
        QCOMPARE(fake->lastRequest().method, QByteArray("DELETE"));
    }

    // Answers that arrive: what the caller gets back or reads in the exception.
    void answerMapping_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        // True for bodies that cannot be read as a JSON object. These give the general message and
        // one warning, whatever the status, while a readable error object is not logged as
        // unknown.
        QTest::addColumn<bool>("unknownLogged");

        const QString wrong = QStringLiteral("Something went wrong");
        QTest::newRow("200 object") << 200 << QByteArray(R"({"data":[{"id":1}]})") << true << QString() << false;
        QTest::newRow("201 object") << 201 << QByteArray(R"({"data":{"id":9}})") << true << QString() << false;
        QTest::newRow("422 message") << 422 << QByteArray(R"({"message":"The name has already been taken."})") << false
                                     << "The name has already been taken." << false;
        QTest::newRow("400 error only") << 400 << QByteArray(R"({"error":"Bad input"})") << false << "Bad input"
                                        << false;
        QTest::newRow("message wins over error")
            << 403 << QByteArray(R"({"error":"E","message":"M"})") << false << "M" << false;
        QTest::newRow("null message, error given")
            << 400 << QByteArray(R"({"message":null,"error":"Bad input"})") << false << "Bad input" << false;
        // A message of spaces counts as missing; with no "error" to fall back on, the client's own
        // "Server error" is used.
        QTest::newRow("blank message, nothing else")
            << 400 << QByteArray(R"({"message":"  "})") << false << "Server error" << false;
        QTest::newRow("500 without either")
            << 500 << QByteArray(R"({"status":false})") << false << "Server error" << false;
        // Without a token there is no session to end, so this 401 is treated like any other failed
        // status.
        QTest::newRow("401 without a token: service's message")
            << 401 << QByteArray(R"({"message":"Unauthenticated."})") << false << "Unauthenticated." << false;
        QTest::newRow("401 without a token, bare") << 401 << QByteArray("{}") << false << "Server error" << false;
        QTest::newRow("500 HTML page") << 500 << QByteArray("<html><body>Server Error</body></html>") << false << wrong
                                       << true;
        // Valid JSON is not enough: the caller gets a map, so an array or a bare number is an
        // unknown error even with status 200.
        QTest::newRow("200 array") << 200 << QByteArray("[1,2]") << false << wrong << true;
        QTest::newRow("200 number") << 200 << QByteArray("42") << false << wrong << true;
        QTest::newRow("200 empty body") << 200 << QByteArray() << false << wrong << true;
        QTest::newRow("200 invalid UTF-8")
            << 200 << QByteArray("{\"message\":\"\xff\xfe\xc3\"}") << false << wrong << true;
        // The array and the outer object are never closed, so the partial content must not reach
        // the caller as a result.
        QTest::newRow("200 truncated JSON") << 200 << QByteArray(R"({"data":[{"id":1})") << false << wrong << true;
    }
    void answerMapping()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(bool, unknownLogged);
        fake->on("*", "/api/x", FakeResponse::raw(status, body, "application/json"));
        if (unknownLogged)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^UNKNOWN ERROR: GET /api/x: ")));

        const auto r = runTask(api().get(QStringLiteral("/api/x")));

        QCOMPARE(!r.threw, ok);
        // Both sides are parsed and written out compactly, so key order and spacing in the answer
        // make no difference.
        if (ok)
            QCOMPARE(QJsonDocument(QJsonObject::fromVariantMap(*r.value)).toJson(QJsonDocument::Compact),
                     QJsonDocument::fromJson(body).toJson(QJsonDocument::Compact));
        else
            QCOMPARE(r.error, message);
        // Holds for the 401 rows as well, since no row is signed in.
        QCOMPARE(hookCalls, 0);
    }

    // A 401 to a request that carried a token ends the session and tells the root.
    void sessionExpiry_data()
    {
        QTest::addColumn<QByteArray>("body");
        // The challenge goes out as a WWW-Authenticate header, which Qt's own authentication
        // handling may look at. The outcome must be the same with and without it.
        QTest::addColumn<QByteArray>("challenge");
        QTest::newRow("JSON message") << QByteArray(R"({"message":"Unauthenticated."})") << QByteArray();
        QTest::newRow("with a Bearer challenge")
            << QByteArray(R"({"message":"Unauthenticated."})") << QByteArray("Bearer");
    }
    void sessionExpiry()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, challenge);
        signIn(QStringLiteral("tok-1"));
        FakeResponse answer = FakeResponse::raw(401, body, "application/json");
        if (!challenge.isEmpty())
            answer.withHeader("WWW-Authenticate", challenge);
        fake->on("*", "/api/tables", answer);

        const auto r = runTask(api().get(QStringLiteral("/api/tables")));

        QVERIFY(r.threw);
        // The client's own text takes the place of the service's "Unauthenticated.".
        QCOMPARE(r.error, QStringLiteral("Session expired. Please log in again."));
        QCOMPARE(hookCalls, 1);
        QVERIFY(session().token().isEmpty());
        QVERIFY(!session().isLoggedIn());
        QVERIFY(!session().userId().has_value());
        // The token must also be gone from the secret store; otherwise the next start could read
        // it back.
        QVERIFY(!env->secrets()->entries().contains(QStringLiteral("auth_token")));
    }

    // Signed in on an earlier run whose token the secret store cannot give back
    // (locked or gone): requests go without one, and the service's 401 asks for a
    // new sign-in instead of failing every call for good. Signed out, a 401
    // without a token stays the service's own message (see answerMapping).
    void signedInWithoutAReadableTokenIsAnExpiredSession_data()
    {
        QTest::addColumn<bool>("storeReachable");
        QTest::newRow("token gone from the store") << true;
        QTest::newRow("store unreachable") << false;
    }
    void signedInWithoutAReadableTokenIsAnExpiredSession()
    {
        QFETCH(bool, storeReachable);
        signIn(QStringLiteral("tok-1"));
        // One row empties the store but leaves it reachable, the other keeps the token but makes
        // the store unreachable. Both leave the session without a readable token.
        if (storeReachable)
            env->secrets()->entries().clear();
        env->secrets()->setReachable(storeReachable);
        if (!storeReachable)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^\\[SESSION\\] Secret store unavailable")));
        QTest::ignoreMessage(QtWarningMsg,
                             "[SESSION] Signed in, but no token could be read; the service will ask for a new sign-in");
        // Running init again stands in for a new start of the program: the session is read back
        // from what was stored.
        QCoro::waitFor(session().init());
        // The state under test: known as signed in, yet with an empty token.
        QVERIFY(session().isLoggedIn());
        QVERIFY(session().token().isEmpty());
        fake->on("*", "/api/tables",
                 FakeResponse::json(401, {{QStringLiteral("message"), QStringLiteral("Unauthenticated.")}}));

        const auto r = runTask(api().get(QStringLiteral("/api/tables")));

        // No token was sent, but as the session counts as signed in, the 401 is read as an expired
        // session and not as the service's own message.
        QCOMPARE(r.error, QStringLiteral("Session expired. Please log in again."));
        QCOMPARE(hookCalls, 1);
        QVERIFY(!session().isLoggedIn());
        QVERIFY(fake->requests().last().header("Authorization").isEmpty());
    }

    void sessionExpiryWithoutHookStillClears()
    {
        // With no hook installed, calling it would throw; the client must skip the call and still
        // clear the session.
        AppHooks::onSessionExpired() = nullptr;
        signIn(QStringLiteral("tok-1"));
        fake->on("*", "/api/x", FakeResponse::json(401, {}));
        const auto r = runTask(api().get(QStringLiteral("/api/x")));
        QCOMPARE(r.error, QStringLiteral("Session expired. Please log in again."));
        QVERIFY(!session().isLoggedIn());
    }

    // Several requests answered 401 together: each answer ends the session and
    // calls the hook once.
    void concurrent401sCallTheHookOncePerAnswer()
    {
        signIn(QStringLiteral("tok-1"));
        // The delay holds the answers back until all three requests have left. Without it the
        // first 401 could clear the token before the others are sent.
        fake->on("*", "/api/x", FakeResponse::json(401, {}).after(100));

        // The three captures are started before the first co_await, so the requests overlap
        // instead of running one by one. The lambda is kept in a variable because the coroutine
        // uses its captured pointer until waitFor returns.
        auto all = [this]() -> QCoro::Task<QStringList> {
            auto a = detail::captureTask(api().get(QStringLiteral("/api/x")));
            auto b = detail::captureTask(api().get(QStringLiteral("/api/x")));
            auto c = detail::captureTask(api().get(QStringLiteral("/api/x")));
            QStringList errors;
            errors << (co_await a).error << (co_await b).error << (co_await c).error;
            co_return errors;
        };
        const QStringList errors = QCoro::waitFor(all());

        QCOMPARE(fake->requests().size(), 3);
        // The first and the last request both carry the token, so none of the answers had ended
        // the session by the time the last one left.
        for (const QByteArray &auth :
             {fake->requests().at(0).header("Authorization"), fake->requests().at(2).header("Authorization")})
            QCOMPARE(auth, QByteArray("Bearer tok-1"));
        QCOMPARE(errors, QStringList(3, QStringLiteral("Session expired. Please log in again.")));
        // The first answer has already cleared the session when the others are handled, yet they
        // still call the hook: calls are counted per answer, not per session.
        QCOMPARE(hookCalls, 3);
        QVERIFY(!session().isLoggedIn());
    }

    // A sign-in made while a request with the old token was under way is not
    // undone by that request's 401.
    void lateRejectionOfAnOldTokenKeepsTheNewSession()
    {
        signIn(QStringLiteral("old"));
        // Leaves 300 ms in which the new sign-in can be saved before the rejection arrives.
        fake->on("*", "/api/x", FakeResponse::json(401, {}).after(300));
        auto task = [this]() -> QCoro::Task<TaskResult<QVariantMap>> {
            // The request goes out with the old token, then the new sign-in happens
            // while its answer is still on the way.
            auto pending = detail::captureTask(api().get(QStringLiteral("/api/x")));
            // Waits until the server has the request, which makes certain that it left with the
            // old token. Saving the new session earlier could send the new token instead.
            co_await qCoro(fake.get(), &FakeHttpServer::requestReceived);
            co_await session().saveSession(QStringLiteral("b@club.pk"), QStringLiteral("admin"), QStringLiteral("new"),
                                           8, QStringLiteral("B"));
            co_return co_await pending;
        };
        const auto r = QCoro::waitFor(task());
        // The caller of the old request still learns that it failed as expired; only the newer
        // session and the hook are left alone.
        QCOMPARE(r.error, QStringLiteral("Session expired. Please log in again."));
        QCOMPARE(session().token(), QStringLiteral("new"));
        QVERIFY(session().isLoggedIn());
        QCOMPARE(hookCalls, 0);
    }

    // Failures below HTTP: one log line, then the staff's message.
    void transportFailures_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<QString>("logPrefix");
        QTest::addColumn<QString>("message");
        QTest::newRow("connection refused") << "refused"
                                            << "SOCKET ERROR: "
                                            << "No internet connection";
        QTest::newRow("connection dropped") << "dropped"
                                            << "SOCKET ERROR: "
                                            << "No internet connection";
        QTest::newRow("answer cut off midway") << "cut"
                                               << "SOCKET ERROR: "
                                               << "No internet connection";
        QTest::newRow("no answer in time") << "slow"
                                           << "TIMEOUT ERROR: "
                                           << "Connection timed out";
        QTest::newRow("body trickles past the limit") << "trickle"
                                                      << "TIMEOUT ERROR: "
                                                      << "Connection timed out";
        QTest::newRow("answer over the size bound") << "huge"
                                                    << "UNKNOWN ERROR: "
                                                    << "Something went wrong";
        QTest::newRow("announced size over the bound") << "announced"
                                                       << "UNKNOWN ERROR: "
                                                       << "Something went wrong";
        // Qt reads bytes that are not HTTP followed by a close as a closed connection.
        QTest::newRow("not HTTP at all") << "garbage"
                                         << "SOCKET ERROR: "
                                         << "No internet connection";
    }
    // Each scenario breaks the exchange at a different point and must end in the same way: one
    // warning with the given prefix, the staff message, and no hook call.
    void transportFailures()
    {
        QFETCH(QString, scenario);
        QFETCH(QString, logPrefix);
        QFETCH(QString, message);
        // Small limits keep the test short. 300 ms lies well below the 1500 ms of the slow answer,
        // and 64 KiB below the 200 KiB body of the huge one.
        api().setTimeout(300ms);
        api().setMaxAnswerBytes(64 * 1024);
        // Declared outside the branches so that a hand-written server lives until the request at
        // the end has finished.
        std::unique_ptr<QTcpServer> raw;

        if (scenario == QLatin1String("refused")) {
            // Listening on port 0 gets a free port from the system. Once the probe is closed
            // nothing listens there, so a connection to it is refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            const quint16 port = probe.serverPort();
            probe.close();
            setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
        } else if (scenario == QLatin1String("dropped")) {
            fake->on("*", "/api/x", FakeResponse::dropped());
        } else if (scenario == QLatin1String("cut")) {
            // Eight bytes are sent while 5000 are declared, so the answer ends before its
            // announced length.
            fake->on("*", "/api/x", FakeResponse::raw(200, R"({"data":)", "application/json").declaring(5000));
        } else if (scenario == QLatin1String("slow")) {
            // Comes long after the 300 ms limit and also after the 1400 ms bound checked below.
            fake->on("*", "/api/x", FakeResponse::json(200, {}).after(1500));
        } else if (scenario == QLatin1String("trickle")) {
            // Headers at once, the body never completes: the limit is for the whole
            // request, not for each pause.
            raw = std::make_unique<QTcpServer>();
            QVERIFY(raw->listen(QHostAddress::LocalHost, 0));
            connect(raw.get(), &QTcpServer::newConnection, raw.get(), [server = raw.get()] {
                QTcpSocket *s = server->nextPendingConnection();
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                    s->readAll();
                    // Promises 100 bytes and sends one at once; the timer adds a space every 50
                    // ms. The body would need about five seconds, while no single pause reaches
                    // 300 ms, so a limit on silence alone would not trigger.
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{");
                    auto *t = new QTimer(s);
                    QObject::connect(t, &QTimer::timeout, s, [s] { s->write(" "); });
                    t->start(50);
                });
            });
            setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(raw->serverPort()));
        } else if (scenario == QLatin1String("huge")) {
            // (plain literals: moc misreads raw strings that hold a lone quote)
            QByteArray body = "{\"data\":\"" + QByteArray(200 * 1024, 'a') + "\"}";
            // The body is 204,811 bytes long against a limit of 65,536 and is declared truthfully.
            // This is valid JSON, so only its size can make it fail.
            fake->on("*", "/api/x", FakeResponse::raw(200, body, "application/json"));
        } else if (scenario == QLatin1String("announced")) {
            // Only two bytes are sent, but 100 MiB are announced. The expected unknown error shows
            // that the announced length is enough to refuse; waiting for the rest would end as a
            // socket or timeout error.
            fake->on("*", "/api/x", FakeResponse::raw(200, "{}", "application/json").declaring(100LL * 1024 * 1024));
        } else if (scenario == QLatin1String("garbage")) {
            raw = std::make_unique<QTcpServer>();
            QVERIFY(raw->listen(QHostAddress::LocalHost, 0));
            // The fake server answers in HTTP, so these bytes are written by a plain socket, which
            // then closes the connection.
            connect(raw.get(), &QTcpServer::newConnection, raw.get(), [server = raw.get()] {
                QTcpSocket *s = server->nextPendingConnection();
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                    s->readAll();
                    s->write("\x16\x03\x01 this is not HTTP \xff\xfe\r\n\r\n");
                    s->disconnectFromHost();
                });
            });
            setBaseUrl(QStringLiteral("http://127.0.0.1:%1").arg(raw->serverPort()));
        }
        // The prefix is escaped because it is used inside a pattern. The warning must also name
        // the method and the endpoint.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(logPrefix)
                                                              + QStringLiteral("GET /api/x: ")));

        QElapsedTimer clock;
        clock.start();
        const auto r = runTask(api().get(QStringLiteral("/api/x")));

        QVERIFY(r.threw);
        QCOMPARE(r.error, message);
        // The slow answer would arrive after 1500 ms. Ending before 1400 ms shows that the client
        // stopped waiting by itself.
        QVERIFY2(clock.elapsed() < 1400, "the time limit must end the request");
        QCOMPARE(hookCalls, 0);
    }

    // The default limits are 15 s and 50 MB; a test sets its own.
    void defaultsAreFifteenSecondsAndFiftyMegabytes()
    {
        // These are the real defaults because init resets the client's settings before each test.
        QCOMPARE(api().timeout(), 15000ms);
        QCOMPARE(api().maxAnswerBytes(), 50LL * 1024 * 1024);
    }

    void allowedUrls_data()
    {
        // The rule behind the rows: https is accepted for any host, plain http only for this
        // machine, and anything without a host or with another scheme is refused.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https anywhere") << "https://club.example.com" << true;
        QTest::newRow("https with port and path") << "https://10.0.0.5:8443/api" << true;
        QTest::newRow("http on 127.0.0.1") << "http://127.0.0.1:8750" << true;
        // The whole 127.x.y.z range is loopback, not just 127.0.0.1.
        QTest::newRow("http on 127.x.y.z") << "http://127.20.30.40:8750" << true;
        QTest::newRow("http on ::1") << "http://[::1]:8750" << true;
        QTest::newRow("http on localhost") << "http://localhost:8750" << true;
        // Scheme and host names ignore case, so this is the same address as the row above.
        QTest::newRow("http on LOCALHOST") << "HTTP://LOCALHOST:8750" << true;
        QTest::newRow("http to a named host") << "http://club.example.com" << false;
        QTest::newRow("http to the LAN") << "http://192.168.1.20:8750" << false;
        QTest::newRow("http to all addresses") << "http://0.0.0.0:8750" << false;
        // Begins with a loopback address as text but is an ordinary host name. A check on the
        // start of the string would accept it; the host has to be compared as a whole.
        QTest::newRow("loopback look-alike name") << "http://127.0.0.1.example.com" << false;
        QTest::newRow("localhost look-alike name") << "http://localhost.example.com" << false;
        // The part before "@" is a user name; the host is example.com, so this is plain http to
        // another machine.
        QTest::newRow("user info posing as host") << "http://localhost@example.com" << false;
        QTest::newRow("other scheme") << "ftp://127.0.0.1" << false;
        QTest::newRow("no host") << "https://" << false;
        QTest::newRow("empty") << "" << false;
    }
    void allowedUrls()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(ApiClient::isAllowedUrl(QUrl(url)), allowed);
        if (!allowed)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^\\[MAIN\\] Refusing insecure service URL")));
        // Must give the same verdict as isAllowedUrl and in addition log a warning for a refused
        // address.
        QCOMPARE(ApiClient::acceptServiceUrl(url), allowed);
    }

    // An insecure address is refused before anything is sent, whether it comes from
    // the base URL or from a full address. Every request of this process goes
    // through the fake as a proxy here, so anything sent would be recorded.
    void insecureAddressesAreNeverContacted_data()
    {
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("plain http base URL") << "http://club.example.com"
                                             << "/api/tables";
        QTest::newRow("full http address") << "FAKE"
                                           << "http://club.example.com/api/tables";
    }
    void insecureAddressesAreNeverContacted()
    {
        QFETCH(QString, baseUrl);
        QFETCH(QString, endpoint);
        // The second row needs a base URL that is allowed, so that the refusal can come only from
        // the full address in the endpoint.
        if (baseUrl == QLatin1String("FAKE"))
            baseUrl = fake->baseUrl();
        setBaseUrl(baseUrl);
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), fake->port()));
        // A token is present, so a request that did go out would carry it over plain http.
        signIn(QStringLiteral("tok-secret"));
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("^\\[NETWORK\\] Refusing insecure service URL")));

        const auto r = runTask(api().get(endpoint));

        QVERIFY(r.threw);
        QCOMPARE(r.error, ApiException::insecureAddressText());
        // Counts connections, not requests, so even a connection opened and then dropped would
        // show.
        QCOMPARE(fake->connectionsAccepted(), 0);
        // A refused address says nothing about the token, so the user stays signed in.
        QVERIFY(session().isLoggedIn());
    }

    // Redirects are not followed, wherever they point: the answer is read like any
    // other failed status, and the token goes nowhere but the address we chose.
    void redirectsAreNotFollowed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("same origin, empty body") << 302 << "FAKE/api/here" << QByteArray() << "Something went wrong";
        QTest::newRow("relative, JSON message")
            << 301 << "/api/here" << QByteArray("{\"message\":\"Moved\"}") << "Moved";
        // The same server under another name: the fake's address with "localhost" as host. If the
        // client followed this redirect, the request would show up in the fake's record.
        QTest::newRow("another host") << 307 << "http://localhost:PORT/api/here" << QByteArray("{}") << "Server error";
        QTest::newRow("insecure host") << 308 << "http://club.example.com/api/here" << QByteArray("{}")
                                       << "Server error";
    }
    void redirectsAreNotFollowed()
    {
        QFETCH(int, status);
        QFETCH(QString, target);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        target.replace(QStringLiteral("FAKE"), fake->baseUrl());
        target.replace(QStringLiteral("PORT"), QString::number(fake->port()));
        signIn(QStringLiteral("tok-1"));
        fake->on("POST", "/api/moved",
                 FakeResponse::raw(status, body, "application/json").withHeader("Location", target.toUtf8()));
        // The target answers with success, so a followed redirect would return a value instead of
        // the expected error.
        fake->on("*", "/api/here", FakeResponse::json(200, {{QStringLiteral("here"), true}}));
        // An empty body is not a JSON object, so that row also logs an unknown error. The rows
        // with a JSON object do not.
        if (body.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^UNKNOWN ERROR: POST /api/moved: ")));

        const auto r = runTask(api().post(QStringLiteral("/api/moved"), QVariantMap{{QStringLiteral("a"), 1}}));

        QCOMPARE(r.error, message);
        // The one recorded request is the original POST; the target on this server was not asked.
        QCOMPARE(fake->requests().size(), 1);
        QVERIFY(session().isLoggedIn());
    }

    // A service whose certificate does not check out is not talked to.
    void certificateErrorsAreNotIgnored()
    {
        // A second fake server that speaks TLS, used next to the plain one from init; the base URL
        // is pointed at it.
        FakeHttpServer tls(FakeHttpServer::Mode::Tls);
        QVERIFY(tls.isListening());
        tls.on("*", "/api/x", FakeResponse::json(200, {}));
        setBaseUrl(tls.baseUrl());
        signIn(QStringLiteral("tok-secret"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^UNKNOWN ERROR: GET /api/x: ")));

        const auto r = runTask(api().get(QStringLiteral("/api/x")));

        QVERIFY(r.threw);
        QCOMPARE(r.error, QStringLiteral("Something went wrong"));
        // Together with the next check this shows where the client stops: it did connect, but no
        // HTTP request arrived, so the token was not sent.
        QVERIFY(tls.connectionsAccepted() >= 1);
        QVERIFY(tls.requests().isEmpty());
    }
};

// Runs the tests on a core application without a GUI; its event loop serves both the client and
// the local servers.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
