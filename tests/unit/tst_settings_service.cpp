/*
 * Runs SettingsService against a scripted local HTTP server and checks both ends of a call: the
 * request that reaches the server and the value or exception that comes back. A case scripts its
 * answer on fake, drives the returned task to its end with runTask(), then reads the outcome and
 * the recorded requests. The answer has to be in place before runTask(), which returns only once
 * the call is over. init() and cleanup() build and drop the environment and the server around each
 * case, so scripted answers and recorded requests do not carry over.
 */
#include "core/AppConfig.h"
#include "core/AppHooks.h"
#include "core/network/ApiClient.h"
#include "core/session/SessionManager.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/ScriptedService.h"
#include "fixtures/RunTask.h"
#include "fixtures/TestEnv.h"
#include "services/SettingsService.h"
#include "services/SettingsServiceError.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

class TestSettingsService : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Owns the server that fake points into, so fake is valid only between init() and cleanup().
    std::unique_ptr<ScriptedService> scripted;
    FakeHttpServer *fake = nullptr; // scripted's
    // Built once, before the first init(), while the server and environment change around it; it
    // therefore has to read the current settings at each call and not when it is constructed.
    SettingsService service;
    // Raised by the hook that init() installs; refusals() expects it to stay 0 even after a 401.
    int hookCalls = 0;

    SessionManager &session() { return SessionManager::instance(); }

    // Rethrows the stored exception to reach its concrete type, which the text in outcome.error
    // does not give. A null exception must not be rethrown, so callers check threw first. Any
    // other exception type yields a text, which is a valid QVariant, so a check for an invalid
    // body fails on the wrong type instead of passing by accident.
    static QVariant errorBody(const TaskOutcome &outcome)
    {
        try {
            std::rethrow_exception(outcome.exception);
        } catch (const SettingsServiceError &e) {
            return e.body();
        } catch (...) {
            return QStringLiteral("not a settings error");
        }
    }

    // Returns an empty path if the file cannot be opened, which the caller has to check. The file
    // is closed, and so flushed, when the function returns, before the service reads it.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = env->path(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(bytes);
        return path;
    }

private slots:
    // A failed check in here makes Qt Test skip the case, so no case runs against a server that is
    // not listening.
    void init()
    {
        env = std::make_unique<TestEnv>();
        scripted = std::make_unique<ScriptedService>();
        fake = &scripted->fake();
        QVERIFY(fake->isListening());
        hookCalls = 0;
        AppHooks::onSessionExpired() = [this] { ++hookCalls; };
    }

    // Undoes init() backwards: the borrowed pointer first, then the server it pointed into, then
    // the environment the server was started in.
    void cleanup()
    {
        fake = nullptr;
        scripted.reset();
        env.reset();
    }

    // Each row gives the exact request one call must produce. Bodies are compared byte for byte,
    // so the compact form and the alphabetical key order count, and a PIN such as 0007 has to
    // travel as a string to keep its zeros.
    void jsonRequests_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("user data") << "user" << QByteArray("GET") << QByteArray("/api/user-data") << QByteArray();
        QTest::newRow("password") << "password" << QByteArray("POST") << QByteArray("/api/update-password")
                                  << QByteArray("{\"old_password\":\"old secret\",\"password\":\"new secret\","
                                                "\"password_confirmation\":\"new secret\"}");
        QTest::newRow("PIN with current PIN") << "pin" << QByteArray("POST") << QByteArray("/api/update-pin")
                                              << QByteArray("{\"current_pin\":\"1234\",\"pin\":\"0007\","
                                                            "\"pin_confirmation\":\"0007\"}");
        // A null current PIN must leave the current_pin key out altogether, not send it empty.
        QTest::newRow("PIN without current PIN") << "first pin" << QByteArray("POST") << QByteArray("/api/update-pin")
                                                 << QByteArray("{\"pin\":\"0007\",\"pin_confirmation\":\"0007\"}");
    }
    void jsonRequests()
    {
        QFETCH(QString, call);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, body);
        // Every row gets the same answer; its "Done" read back below shows that the parsed reply
        // reaches the caller.
        fake->enqueue(FakeResponse::raw(200, "{\"status\":true,\"message\":\"Done\"}", "application/json"));

        TaskResult<QVariantMap> r;
        if (call == QLatin1String("user"))
            r = runTask(service.fetchUserData());
        else if (call == QLatin1String("password"))
            r = runTask(service.updatePassword(QStringLiteral("old secret"), QStringLiteral("new secret"),
                                               QStringLiteral("new secret")));
        else if (call == QLatin1String("pin"))
            r = runTask(service.updatePin(QStringLiteral("1234"), QStringLiteral("0007"), QStringLiteral("0007")));
        else
            r = runTask(service.updatePin(QString(), QStringLiteral("0007"), QStringLiteral("0007")));

        // Has to come before r.value is read, since a call that threw has no value; the check
        // leaves the case on failure.
        QVERIFY2(!r.threw, qPrintable(r.error));
        QCOMPARE(r.value->value(QStringLiteral("message")).toString(), QStringLiteral("Done"));
        QCOMPARE(fake->requests().size(), 1);
        const FakeRequest request = fake->lastRequest();
        QCOMPARE(request.method, method);
        QCOMPARE(request.path, path);
        QCOMPARE(request.body, body);
        const QList<QByteArray> names = request.headerNames();
        const auto auth = names.indexOf("authorization");
        const auto accept = names.indexOf("accept");
        const auto type = names.indexOf("content-type");
        // indexOf() gives -1 for a missing header, so this one chain proves that all three are
        // present and in this order: with no accept header, auth < -1 is false. It holds for the
        // GET row too, although that one has no body.
        QVERIFY(auth >= 0 && auth < accept && accept < type);
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    }

    void clubUpdate_data()
    {
        QTest::addColumn<QString>("logoName"); // empty: no logo chosen
        QTest::addColumn<QByteArray>("sentName");
        QTest::newRow("without logo") << QString() << QByteArray();
        QTest::newRow("with logo") << "club logo.png" << QByteArray("club logo.png");
        // A quote or line break would end the header parameter early.
        QTest::newRow("quote in the file name") << "we\"ird.png" << QByteArray("we%22ird.png");
        // CR and LF become %0D and %0A while the colon and space stay, so the whole text remains
        // one file name and does not start a header of its own.
        QTest::newRow("line break in the file name") << "a\r\nX-Evil: 1.png" << QByteArray("a%0D%0AX-Evil: 1.png");
    }
    void clubUpdate()
    {
        QFETCH(QString, logoName);
        QFETCH(QByteArray, sentName);
        // The length is given because the literal holds a zero byte: without it the array would
        // stop after 8 bytes and lose the last three. The 307200 bytes of 0xab added next are not
        // valid UTF-8, so any detour through text would change them.
        QByteArray logoBytes("\x89PNG\r\n\x1a\n\0\x01\x02", 11);
        logoBytes += QByteArray(300 * 1024, '\xab');
        // Stays unset for the row without a logo; the service is told "no logo" by the missing
        // value, not by an empty path.
        std::optional<QString> logoPath;
        if (!logoName.isEmpty()) {
            logoPath = writeFile(logoName, logoBytes);
            QVERIFY(!logoPath->isEmpty());
        }
        fake->enqueue(FakeResponse::raw(200, "{\"status\":true}", "application/json"));

        const auto r = runTask(service.updateClub(QStringLiteral("Cue Masters"), QStringLiteral("owner"),
                                                  QStringLiteral("+92 300 1234567"), QStringLiteral("a@b.pk"),
                                                  QStringLiteral("Mall Road, Lahore"), logoPath));

        QVERIFY2(!r.threw, qPrintable(r.error));
        const FakeRequest request = fake->lastRequest();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.path, QByteArray("/api/update-club"));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
        QVERIFY(request.header("Content-Type").startsWith("multipart/form-data; boundary="));

        const QList<FakeFormPart> parts = request.formParts();
        QStringList names;
        for (const FakeFormPart &part : parts)
            names << QString::fromUtf8(part.name);
        QStringList expected{QStringLiteral("name"), QStringLiteral("username"), QStringLiteral("phone"),
                             QStringLiteral("email"), QStringLiteral("address")};
        if (logoPath)
            expected << QStringLiteral("logo");
        // Fixes the order as well as the set of fields, and guards the indexes below: a mismatch
        // ends the case before parts.at(4) or parts.at(5) is reached.
        QCOMPARE(names, expected);
        QCOMPARE(parts.at(0).body, QByteArray("Cue Masters"));
        QCOMPARE(parts.at(4).body, QByteArray("Mall Road, Lahore"));
        for (int i = 0; i < 5; ++i)
            QVERIFY(!parts.at(i).hasFileName);
        if (logoPath) {
            const FakeFormPart &logo = parts.at(5);
            QVERIFY(logo.hasFileName);
            QCOMPARE(logo.fileName, sentName);
            // The type is the generic one even for a .png name; it is not derived from the
            // extension.
            QCOMPARE(logo.contentType, QByteArray("application/octet-stream"));
            QCOMPARE(logo.body, logoBytes);
        }
    }

    // The path lies in the test folder but nothing was written there. The file has to be read
    // before anything is sent, hence no recorded request and no scripted answer.
    void unreadableLogoFails()
    {
        const auto r = runTask(service.updateClub(QStringLiteral("C"), QStringLiteral("u"), QString(), QString(),
                                                  QString(), env->path(QStringLiteral("missing.png"))));
        QVERIFY(r.threw);
        QVERIFY2(r.error.startsWith(QStringLiteral("Could not read the logo file")), qPrintable(r.error));
        QVERIFY(fake->requests().isEmpty());
    }

    // A refusal raises the service's own answer for the caller to read; the
    // service client's session handling and message mapping do not apply.
    void refusals_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message"); // "message" of the raised body; empty: body not an object
        QTest::newRow("422 with message")
            << 422 << QByteArray("{\"status\":false,\"message\":\"Current PIN is wrong\"}") << "Current PIN is wrong";
        QTest::newRow("401 with a token held")
            << 401 << QByteArray("{\"message\":\"Unauthenticated.\"}") << "Unauthenticated.";
        QTest::newRow("500 without message") << 500 << QByteArray("{\"error\":\"boom\"}") << "";
        // Still sent as application/json, like the other rows, so only the body itself shows that
        // it is not JSON.
        QTest::newRow("500 HTML page") << 500 << QByteArray("<html>oops</html>") << "";
    }
    void refusals()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        fake->enqueue(FakeResponse::raw(status, body, "application/json"));

        const auto r = runTask(
            service.updatePin(QStringLiteral("1111"), QStringLiteral("2222"), QStringLiteral("2222")));

        QVERIFY(r.threw);
        const QVariant raised = errorBody(r);
        // A missing key reads as an empty string, so {"error":"boom"} matches the empty message of
        // its row. The HTML row must raise a service error with no body, yet still with a text in
        // r.error.
        if (body.startsWith('{'))
            QCOMPARE(raised.toMap().value(QStringLiteral("message")).toString(), message);
        else
            QVERIFY(!raised.isValid());
        QVERIFY(!r.error.isEmpty());
        QVERIFY(session().isLoggedIn());
        QCOMPARE(session().token(), QStringLiteral("tok-1"));
        QCOMPARE(hookCalls, 0);
    }

    // A "status": false answer with a 2xx status is the caller's to read.
    void refusalInsideSuccessIsReturned()
    {
        fake->enqueue(FakeResponse::raw(200, "{\"status\":false,\"message\":\"No club\"}", "application/json"));
        const auto r = runTask(service.fetchUserData());
        QVERIFY(!r.threw);
        QCOMPARE(r.value->value(QStringLiteral("status")).toBool(), false);
    }

    // These requests wait longer than the service client's limit.
    void noTimeLimit()
    {
        // The answer comes after 400 ms, four times this limit, so the call would fail if it
        // followed the client's timeout.
        ApiClient::instance().setTimeout(100ms);
        fake->enqueue(FakeResponse::raw(200, "{\"status\":true}", "application/json").after(400));
        const auto r = runTask(service.fetchUserData());
        QVERIFY2(!r.threw, qPrintable(r.error));
    }

    void transportRuleApplies()
    {
        AppConfig config = AppConfig::current();
        config.serviceBaseUrl = QStringLiteral("http://club.example.com");
        AppConfig::setCurrent(config);
        // Has to be set before the call. Qt Test also fails the case if the message never comes,
        // so this checks the warning too.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^\\[NETWORK\\] Refusing insecure")));
        const auto r = runTask(service.updatePassword(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b")));
        QVERIFY(r.threw);
        QVERIFY(r.error.contains(QStringLiteral("insecure")));
    }

    void connectionFailureIsRaised()
    {
        // No answer arrives, so the error has no body to carry, but it must still be a
        // SettingsServiceError: errorBody() would return a valid text for any other type.
        fake->on("*", "/api/user-data", FakeResponse::dropped());
        const auto r = runTask(service.fetchUserData());
        QVERIFY(r.threw);
        QVERIFY(!errorBody(r).isValid());
        QVERIFY(!r.error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSettingsService)
#include "tst_settings_service.moc"
