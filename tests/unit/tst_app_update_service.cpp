/*
 * Drives the update check end to end: a fake HTTP server is set up as the configured service, so
 * request, JSON reading and version comparison all run together. A test registers a reply, runs
 * check() and compares the AppUpdateInfo that comes back, and a reply that cannot be used must end
 * as AppUpdateInfo::none() rather than as an exception. Many tests take raw JSON fragments from a
 * _data() table, so wrong types and missing keys can be sent as easily as good values. Environment
 * and server are rebuilt around each row, while one service object is shared by the whole run. The
 * last tests wrap that service in an UpdateProvider to pin its limit of one check.
 */
#include "core/AppConfig.h"
#include "core/session/SessionManager.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/RunTask.h"
#include "fixtures/TestEnv.h"
#include "providers/UpdateProvider.h"
#include "services/AppUpdateService.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Marks an optional without a value, so a single QString column can hold both an expected text and
// its absence.
const QString kAbsent = QStringLiteral("<absent>");

// Inserts the members as they are, without escaping, so callers pass ready JSON without the outer
// braces. For example, "version":2 becomes {"status":true,"data":{"version":2}}.
QByteArray feed(const QByteArray &dataMembers)
{
    return "{\"status\":true,\"data\":{" + dataMembers + "}}";
}

} // namespace

// Found by QCOMPARE, so a failing case prints what came back.
char *toString(const AppUpdateInfo &info)
{
    const auto text = [](const std::optional<QString> &value) { return value.value_or(kAbsent); };
    // Qt Test releases this text with delete[], so it has to come from qstrdup. The three texts go
    // in with one arg() call, so a percent sequence in one of them, as in an encoded URL, is not
    // filled by another.
    return qstrdup(qPrintable(QStringLiteral("{available=%1 version=%2 url=%3 notes=%4 force=%5}")
                                  .arg(info.available)
                                  .arg(text(info.version), text(info.downloadUrl), text(info.releaseNotes))
                                  .arg(info.forceUpdate)));
}

// Qt Test uses one object for all functions, with init() and cleanup() around each data row. The
// service therefore exists before any environment or server does, and has to find the service
// address when it checks, not when it is built.
class TestAppUpdateService : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Declared after env so that it is also destroyed before env, the same order as in cleanup().
    std::unique_ptr<FakeHttpServer> fake;
    AppUpdateService service;

    // Runs the coroutine to its end. A throw is turned into an available update with version
    // "<threw>", which cannot equal none(), so the tests that expect none() still fail if the
    // service lets an exception out.
    AppUpdateInfo check()
    {
        const auto r = runTask(service.check());
        if (r.threw) {
            qWarning("check threw: %s", qPrintable(r.error));
            return AppUpdateInfo{.available = true, .version = QStringLiteral("<threw>")};
        }
        return *r.value;
    }

    // The content type is JSON whatever the body holds, so rows with HTML or empty bodies test the
    // parsing and not the header.
    void answer(int status, const QByteArray &body)
    {
        fake->on("GET", "/api/updates/latest", FakeResponse::raw(status, body, "application/json"));
    }

private slots:
    // Runs before every data row. If the listening check fails, Qt Test does not run the test body
    // for that row.
    void init()
    {
        env = std::make_unique<TestEnv>();
        // SessionManager is a singleton that outlives the rows, so it is initialised again for
        // each new environment.
        QCoro::waitFor(SessionManager::instance().init());
        fake = std::make_unique<FakeHttpServer>();
        QVERIFY(fake->isListening());
        fake->useAsService();
        // The service is shared, so a short limit such as the 300 ms of slowServiceMeansNoUpdate()
        // would otherwise carry over into later tests.
        service.setTimeout(AppUpdateService::kDefaultTimeout);
    }

    // Also runs after a failed test. The order is the reverse of init(): the server goes while the
    // environment still exists.
    void cleanup()
    {
        fake.reset();
        env.reset();
    }

    // The version tables below are written against 1.1.0, so a change of the installed version
    // shows up here and means revising those rows too. The limit is read from a fresh service,
    // because init() has already set the shared one.
    void installedVersionAndLimit()
    {
        QCOMPARE(AppUpdateService::installedVersion(), QStringLiteral("1.1.0"));
        QCOMPARE(UpdateProvider::installedVersion(), QStringLiteral("1.1.0"));
        QCOMPARE(AppUpdateService().timeout(), 6000ms);
    }

    // The result is a signed difference, not just -1, 0 or 1. For 1.4.9 against 1.1.0 the first
    // parts give 0, the second give 4 - 1 = 3, and the rest is not looked at.
    void compareSemver_data()
    {
        QTest::addColumn<QString>("published");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<qint64>("expected");
        // The qint64 casts are needed: a plain 1 would be streamed as int, which Qt Test rejects
        // for a qint64 column.
        QTest::newRow("patch newer") << "1.1.1"
                                     << "1.1.0" << qint64(1);
        QTest::newRow("missing part counts as 0") << "1.1"
                                                  << "1.1.0" << qint64(0);
        QTest::newRow("difference of the first unequal pair") << "1.4.9"
                                                              << "1.1.0" << qint64(3);
        QTest::newRow("older") << "1.0.9"
                               << "1.1.0" << qint64(-1);
        // As text "10" sorts before "9"; as numbers the second parts give 10 - 9 = 1.
        QTest::newRow("numeric, not text, order") << "1.10.0"
                                                  << "1.9.9" << qint64(1);
        QTest::newRow("pre-release suffix ignored, newer") << "1.2.0-beta"
                                                           << "1.1.0" << qint64(1);
        QTest::newRow("pre-release of the same version is not newer") << "1.1.0-rc.2"
                                                                      << "1.1.0" << qint64(0);
        QTest::newRow("build suffix ignored") << "1.1.0+build.7"
                                              << "1.1.0" << qint64(0);
        QTest::newRow("cut at the first of - and +") << "1.1.0+b-2.0"
                                                     << "1.1.0" << qint64(0);
        // The shorter version is filled up with zeros, so the fourth pair gives 1 - 0 = 1.
        QTest::newRow("extra part") << "1.1.0.1"
                                    << "1.1.0" << qint64(1);
        QTest::newRow("major only") << "2"
                                    << "1.9.9" << qint64(1);
        QTest::newRow("blanks around parts") << " 1 . 2 . 0 "
                                             << "1.1.0" << qint64(1);
        // The x reads as 0, so the second pair gives 0 - 1 = -1 and the 5 is never reached.
        QTest::newRow("non-number part reads 0") << "1.x.5"
                                                 << "1.1.0" << qint64(-1);
        // "v2" is not a number and reads as 0, giving 0 - 1 = -1. A version published with a
        // leading v is thus not offered to an installed 1.1.0.
        QTest::newRow("leading letter reads 0") << "v2.0.0"
                                                << "1.1.0" << qint64(-1);
        QTest::newRow("empty published") << ""
                                         << "1.1.0" << qint64(-1);
        QTest::newRow("empty both") << ""
                                    << "" << qint64(0);
        // 99999999999 - 1 does not fit in 32 bits, so both the parsing and the result need 64.
        QTest::newRow("beyond 32 bits") << "1.99999999999.0"
                                        << "1.1.0" << qint64(99999999998);
    }
    // Needs no server reply. The published version comes first, so a positive result means it is
    // newer than the installed one.
    void compareSemver()
    {
        QFETCH(QString, published);
        QFETCH(QString, installed);
        QFETCH(qint64, expected);
        QCOMPARE(AppUpdateService::compareSemver(published, installed), expected);
    }

    // The quotes belong to the column value, which lets a row send a number, null, object or list
    // in place of a string.
    void versions_data()
    {
        QTest::addColumn<QByteArray>("version"); // JSON value
        QTest::addColumn<QString>("expected"); // the version offered, kAbsent: no update
        QTest::newRow("same as installed") << QByteArray("\"1.1.0\"") << kAbsent;
        QTest::newRow("older") << QByteArray("\"1.0.12\"") << kAbsent;
        QTest::newRow("patch newer") << QByteArray("\"1.1.1\"") << "1.1.1";
        QTest::newRow("trimmed") << QByteArray("\"  1.2.0 \"") << "1.2.0";
        // The suffix is ignored when comparing, where this counts as 1.2.0, but stays in the
        // version that is offered.
        QTest::newRow("pre-release of a newer version") << QByteArray("\"1.2.0-beta\"") << "1.2.0-beta";
        QTest::newRow("equal but shorter") << QByteArray("\"1.1\"") << kAbsent;
        // The number is accepted and turned into the text "2", which is newer because 2 - 1 = 1.
        QTest::newRow("a number") << QByteArray("2") << "2";
        QTest::newRow("blank") << QByteArray("\"   \"") << kAbsent;
        QTest::newRow("null") << QByteArray("null") << kAbsent;
        QTest::newRow("an object") << QByteArray("{\"major\":2}") << kAbsent;
        QTest::newRow("a list") << QByteArray("[\"2.0.0\"]") << kAbsent;
    }
    // When no update is expected the whole result must equal none(). Otherwise the fields the
    // reply did not carry must stay empty, and the update must not be forced.
    void versions()
    {
        QFETCH(QByteArray, version);
        QFETCH(QString, expected);
        answer(200, feed("\"version\":" + version));

        const AppUpdateInfo info = check();

        if (expected == kAbsent) {
            QCOMPARE(info, AppUpdateInfo::none());
        } else {
            QVERIFY(info.available);
            QCOMPARE(info.version.value_or(kAbsent), expected);
            QVERIFY(!info.forceUpdate);
            QVERIFY(!info.downloadUrl);
            QVERIFY(!info.releaseNotes);
        }
    }

    // Without a version there is nothing to offer, and neither the address nor the force flag may
    // leak into the result.
    void noVersionField()
    {
        answer(200, feed("\"download_url\":\"https://dl.example.com/t.exe\",\"force_update\":true"));
        QCOMPARE(check(), AppUpdateInfo::none());
    }

    // A row ends in one of three ways: no address, the web address as sent after trimming, or a
    // path joined to the service base URL.
    void downloadAddress_data()
    {
        QTest::addColumn<QByteArray>("url"); // JSON value, empty: key left out
        QTest::addColumn<QString>("expected"); // {base} stands for the service base URL
        QTest::newRow("left out") << QByteArray() << kAbsent;
        QTest::newRow("null") << QByteArray("null") << kAbsent;
        QTest::newRow("empty") << QByteArray("\"\"") << kAbsent;
        QTest::newRow("blank") << QByteArray("\"   \"") << kAbsent;
        QTest::newRow("https address") << QByteArray("\"https://dl.example.com/tavrel-1.2.0.exe\"")
                                       << "https://dl.example.com/tavrel-1.2.0.exe";
        QTest::newRow("http address") << QByteArray("\"http://dl.example.com/t.exe\"") << "http://dl.example.com/t.exe";
        // The doubled backslash puts a JSON \n escape into the body, so the newline appears only
        // after decoding and must then be trimmed.
        QTest::newRow("trimmed") << QByteArray("\"  https://dl.example.com/t.exe \\n\"")
                                 << "https://dl.example.com/t.exe";
        // With or without the leading slash, exactly one slash must stand between base and path.
        QTest::newRow("path from /") << QByteArray("\"/downloads/tavrel.exe\"") << "{base}/downloads/tavrel.exe";
        QTest::newRow("path without /") << QByteArray("\"downloads/tavrel.exe\"") << "{base}/downloads/tavrel.exe";
        QTest::newRow("upper-case scheme is a path")
            << QByteArray("\"HTTPS://dl.example.com/t.exe\"") << "{base}/HTTPS://dl.example.com/t.exe";
        // Whatever the service sends, only web addresses reach the browser.
        QTest::newRow("other scheme stays on the service")
            << QByteArray("\"file:///C:/Windows/calc.exe\"") << "{base}/file:///C:/Windows/calc.exe";
        // Text that starts with lower-case http is not joined to the base. This row then drops out
        // because its scheme is httpx, the next one because it names no host.
        QTest::newRow("scheme that only starts like http") << QByteArray("\"httpx://dl.example.com/t.exe\"") << kAbsent;
        QTest::newRow("http without a host") << QByteArray("\"http:/t.exe\"") << kAbsent;
    }
    void downloadAddress()
    {
        QFETCH(QByteArray, url);
        QFETCH(QString, expected);
        // An empty column leaves the key out altogether, which is a different reply from sending
        // null.
        answer(200, feed(url.isEmpty() ? QByteArray("\"version\":\"1.2.0\"")
                                       : "\"version\":\"1.2.0\",\"download_url\":" + url));
        // The base can only be filled in here: Qt Test calls the _data() function before init(),
        // when there is no fake server yet.
        expected.replace(QLatin1String("{base}"), fake->baseUrl());

        const AppUpdateInfo info = check();

        QVERIFY(info.available);
        QCOMPARE(info.downloadUrl.value_or(kAbsent), expected);
    }

    // Required means true, a number whose whole part is 1, or exactly the text "1". Numbers are
    // cut, not rounded: 1.9 counts as 1, while 0.99 becomes 0 and -1.5 becomes -1. Texts are not
    // converted, so "1.0" and " 1" do not count.
    void forceUpdate_data()
    {
        QTest::addColumn<QByteArray>("force"); // JSON value, empty: key left out
        QTest::addColumn<bool>("required");
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("1") << QByteArray("1") << true;
        QTest::newRow("text 1") << QByteArray("\"1\"") << true;
        QTest::newRow("1.0") << QByteArray("1.0") << true;
        QTest::newRow("1.9") << QByteArray("1.9") << true;
        QTest::newRow("left out") << QByteArray() << false;
        QTest::newRow("false") << QByteArray("false") << false;
        QTest::newRow("0") << QByteArray("0") << false;
        // The number must equal 1; being non-zero is not enough.
        QTest::newRow("2") << QByteArray("2") << false;
        QTest::newRow("0.99") << QByteArray("0.99") << false;
        QTest::newRow("-1") << QByteArray("-1") << false;
        QTest::newRow("-1.5") << QByteArray("-1.5") << false;
        QTest::newRow("text true") << QByteArray("\"true\"") << false;
        QTest::newRow("text 1.0") << QByteArray("\"1.0\"") << false;
        QTest::newRow("text 1 with blank") << QByteArray("\" 1\"") << false;
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("list") << QByteArray("[1]") << false;
    }
    // Availability is checked first, so that a false flag comes from an offered update and not
    // from a check that gave none().
    void forceUpdate()
    {
        QFETCH(QByteArray, force);
        QFETCH(bool, required);
        answer(200, feed(force.isEmpty() ? QByteArray("\"version\":\"1.2.0\"")
                                         : "\"version\":\"1.2.0\",\"force_update\":" + force));
        const AppUpdateInfo info = check();
        QVERIFY(info.available);
        QCOMPARE(info.forceUpdate, required);
    }

    // Missing and null notes both come back as no value, while blank text stays a value, unlike a
    // blank version or address.
    void releaseNotes_data()
    {
        QTest::addColumn<QByteArray>("notes"); // JSON value, empty: key left out
        QTest::addColumn<QString>("expected");
        QTest::newRow("text") << QByteArray("\"Faster receipts.\\nFixes.\"") << "Faster receipts.\nFixes.";
        // Kept as sent; whoever shows them decides about blank notes.
        QTest::newRow("blanks") << QByteArray("\"   \"") << "   ";
        QTest::newRow("left out") << QByteArray() << kAbsent;
        QTest::newRow("null") << QByteArray("null") << kAbsent;
    }
    void releaseNotes()
    {
        QFETCH(QByteArray, notes);
        QFETCH(QString, expected);
        answer(200, feed(notes.isEmpty() ? QByteArray("\"version\":\"1.2.0\"")
                                         : "\"version\":\"1.2.0\",\"release_notes\":" + notes));
        const AppUpdateInfo info = check();
        QVERIFY(info.available);
        QCOMPARE(info.releaseNotes.value_or(kAbsent), expected);
    }

    // All members at once, with the flag sent as text and an unknown nested member that must be
    // ignored.
    void fullAnswer()
    {
        answer(200, feed("\"version\":\"1.3.0\",\"download_url\":\"https://dl.example.com/t.exe\","
                         "\"release_notes\":\"New printer support\",\"force_update\":\"1\",\"extra\":{\"a\":1}"));
        // The extra parentheses keep the commas inside the braces from being read by the
        // preprocessor as separate QCOMPARE arguments.
        QCOMPARE(check(), (AppUpdateInfo{.available = true,
                                         .version = QStringLiteral("1.3.0"),
                                         .downloadUrl = QStringLiteral("https://dl.example.com/t.exe"),
                                         .releaseNotes = QStringLiteral("New printer support"),
                                         .forceUpdate = true}));
    }

    void unusableAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // With status 200 this body would be offered, since 9.0.0 is newer than 1.1.0. The rows
        // that send it with 500, 201 or 302 therefore show that the status alone rules it out.
        const QByteArray good = feed("\"version\":\"9.0.0\",\"force_update\":true");
        QTest::newRow("404") << 404 << QByteArray("{\"message\":\"No update has been published.\"}");
        QTest::newRow("500 with a good body") << 500 << good;
        QTest::newRow("201 with a good body") << 201 << good;
        QTest::newRow("204") << 204 << QByteArray();
        QTest::newRow("redirect") << 302 << good;
        QTest::newRow("not JSON") << 200 << QByteArray("<html>maintenance</html>");
        QTest::newRow("empty body") << 200 << QByteArray();
        // Cuts both closing braces and the last letter of true, so the version is already complete
        // in the text but the document does not parse.
        QTest::newRow("cut-off JSON") << 200 << good.left(good.size() - 3);
        QTest::newRow("a list") << 200 << QByteArray("[{\"data\":{\"version\":\"9.0.0\"}}]");
        // A version outside data is not picked up, even though the body is valid JSON.
        QTest::newRow("no data") << 200 << QByteArray("{\"version\":\"9.0.0\"}");
        QTest::newRow("data is a list") << 200 << QByteArray("{\"data\":[{\"version\":\"9.0.0\"}]}");
        QTest::newRow("data is text") << 200 << QByteArray("{\"data\":\"9.0.0\"}");
        QTest::newRow("data is null") << 200 << QByteArray("{\"data\":null}");
    }
    // The count of one shows that the request really went out and that a bad answer is not
    // followed by a retry.
    void unusableAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        answer(status, body);
        QCOMPARE(check(), AppUpdateInfo::none());
        QCOMPARE(fake->requests().size(), 1);
    }

    void requestIsPublicAndPlain()
    {
        // A session with a token has to exist first; without one, the missing Authorization header
        // below would prove nothing.
        QCoro::waitFor(SessionManager::instance().saveSession(QStringLiteral("owner@club.pk"), QStringLiteral("admin"),
                                                              QStringLiteral("tok-1"), 7, QStringLiteral("Owner")));
        answer(200, feed("\"version\":\"1.2.0\""));
        QVERIFY(check().available);
        const FakeRequest request = fake->lastRequest();
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, QByteArray("/api/updates/latest"));
        QVERIFY(!request.hasHeader("Authorization"));
    }

    // The reply would offer 2.0.0 if it were awaited. The bound of 1200 ms lies between the 300 ms
    // limit and the 1500 ms delay, so passing shows that the limit ended the check, with room left
    // for a slow machine.
    void slowServiceMeansNoUpdate()
    {
        service.setTimeout(300ms);
        fake->on("GET", "/api/updates/latest",
                 FakeResponse::raw(200, feed("\"version\":\"2.0.0\""), "application/json").after(1500));
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(check(), AppUpdateInfo::none());
        QVERIFY2(clock.elapsed() < 1200, qPrintable(QString::number(clock.elapsed())));
    }

    // Counterpart of the slow case: a delay of 300 ms under a limit of 3000 ms must still give the
    // update.
    void answerWithinTheLimitCounts()
    {
        service.setTimeout(3000ms);
        fake->on("GET", "/api/updates/latest",
                 FakeResponse::raw(200, feed("\"version\":\"2.0.0\""), "application/json").after(300));
        QCOMPARE(check().version.value_or(kAbsent), QStringLiteral("2.0.0"));
    }

    // Three failures in turn: a dropped connection, a body shorter than its declared length, and
    // an address that is refused before sending.
    void transportFailuresMeanNoUpdate()
    {
        fake->on("GET", "/api/updates/latest", FakeResponse::dropped());
        QCOMPARE(check(), AppUpdateInfo::none());

        // The 42 bytes of JSON are complete and would parse, so the check has to fail on the
        // declared length of 5000.
        fake->on("GET", "/api/updates/latest",
                 FakeResponse::raw(200, feed("\"version\":\"2.0.0\""), "application/json").declaring(5000));
        QCOMPARE(check(), AppUpdateInfo::none());

        // Not even sent: plain http to another machine breaks the transport rule.
        AppConfig config = AppConfig::current();
        config.serviceBaseUrl = QStringLiteral("http://updates.example.com");
        AppConfig::setCurrent(config);
        // The two checks above reached the server, so their requests are cleared to let the count
        // of 0 speak for this check alone.
        fake->clearRequests();
        QCOMPARE(check(), AppUpdateInfo::none());
        QCOMPARE(fake->requests().size(), 0);
    }

    // ── Once per run (the run's UpdateProvider) ──

    void oncePerRun()
    {
        // Each test builds its own provider, because the limit is kept by the provider and not by
        // the shared service.
        UpdateProvider updates(service);
        answer(200, feed("\"version\":\"1.2.0\""));
        const auto first = runTask(updates.checkOncePerRun());
        QVERIFY(first.value && first.value->available);

        // Another shell of the run, even after logout and login.
        const auto second = runTask(updates.checkOncePerRun());
        // The same good reply is still registered, so none() together with a single request shows
        // that the second call never reached the server.
        QCOMPARE(*second.value, AppUpdateInfo::none());
        QCOMPARE(fake->requests().size(), 1);

        // The plain check is not limited.
        QVERIFY(check().available);
    }

    // A failed check uses up the one attempt. The reply is changed to a good one in between, so
    // the second none() can only come from the limit and not from the server.
    void oncePerRunEvenWhenTheFirstCheckFailed()
    {
        UpdateProvider updates(service);
        answer(500, "{}");
        QCOMPARE(*runTask(updates.checkOncePerRun()).value, AppUpdateInfo::none());
        answer(200, feed("\"version\":\"1.2.0\""));
        QCOMPARE(*runTask(updates.checkOncePerRun()).value, AppUpdateInfo::none());
        QCOMPARE(fake->requests().size(), 1);
    }

    void secondCallerWhileTheFirstRuns()
    {
        UpdateProvider updates(service);
        fake->on("GET", "/api/updates/latest",
                 FakeResponse::raw(200, feed("\"version\":\"1.2.0\""), "application/json").after(300));
        // The coroutine starts at the call and runs until it first has to wait, so the provider
        // must note the attempt before that point. Noting it only when the reply arrives would let
        // the second caller send another request.
        auto first = updates.checkOncePerRun();
        const auto second = runTask(updates.checkOncePerRun());
        QCOMPARE(*second.value, AppUpdateInfo::none());
        // A task can only be moved, not copied. Waiting here runs the event loop until the delayed
        // reply is in, and shows that the second call did not disturb the first.
        QVERIFY(QCoro::waitFor(std::move(first)).available);
        QCOMPARE(fake->requests().size(), 1);
    }
};

// Provides a QCoreApplication, which networking and coroutines need for their event loop, without
// a GUI. The moc include after it is required because the Q_OBJECT class is defined in a source
// file.
QTEST_GUILESS_MAIN(TestAppUpdateService)
#include "tst_app_update_service.moc"
