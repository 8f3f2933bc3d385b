// The tavrel-service program as scripts start it: free port, demo club, account creation,
// and a clean stop on SIGTERM.

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

// The environment variable lets a build point the tests at a binary kept elsewhere. An unset and
// an empty variable both read as an empty string, so either falls back to the folder of this test
// program.
QString serviceBinary()
{
    const QString fromEnv = qEnvironmentVariable("TAVREL_SERVICE_BINARY");
    return fromEnv.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/tavrel-service") : fromEnv;
}

// A status of 0 means no HTTP status arrived, and json is an empty object when the body was not a
// JSON object. Callers can therefore look up fields without checking first.
struct Answer
{
    int status = 0;
    QJsonObject json;
};

// Makes an asynchronous request look synchronous by spinning a local event loop until the reply
// finishes. Methods other than GET send the body even when it was left out, as an empty JSON
// object.
Answer request(QNetworkAccessManager &nam, const QByteArray &method, const QString &url, const QJsonObject &body = {},
               const QByteArray &token = {})
{
    QNetworkRequest r{QUrl(url)};
    r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!token.isEmpty())
        r.setRawHeader("Authorization", "Bearer " + token);
    QNetworkReply *reply = method == "GET" ? nam.get(r)
                                           : nam.sendCustomRequest(r, method, QJsonDocument(body).toJson());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Without this limit a service that accepts the connection but stays silent would hang the
    // test. The loop is the timer's context object, so a reply that comes sooner destroys both
    // together.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
             QJsonDocument::fromJson(reply->readAll()).object()};
    // The reply belongs to the shared manager, which lives as long as the test class, so it is
    // released here once status and body have been copied out.
    reply->deleteLater();
    return a;
}

} // namespace

// Every test runs the real program as a child process: start() launches it and learns its address,
// request() and login() talk to it, and stop() ends it. The one test object, and with it the data
// folder, serves all tests, so accounts made by one test are still there for the next. A service
// must be stopped before another is started on that folder.
class TestServiceCli : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QNetworkAccessManager m_nam;

    // Starts the service and waits for the line naming its address; answers that base URL.
    QString start(QProcess &process, const QStringList &extra)
    {
        process.setProgram(serviceBinary());
        // Port 0 makes the system pick a free port, so parallel runs do not collide. The real port
        // is then known only from the program's output.
        process.setArguments(
            QStringList{QStringLiteral("--data-dir"), m_dir.path(), QStringLiteral("--port"), QStringLiteral("0")}
            + extra);
        process.start();
        if (!process.waitForStarted(10000))
            return {};
        // Multiline mode lets the anchors match one line inside the collected output, since other
        // messages may come before it. Capture 1 has no trailing slash, so paths such as
        // /api/login can be appended directly.
        static const QRegularExpression listening(QStringLiteral("^Listening on (http://127\\.0\\.0\\.1:(\\d+))$"),
                                                  QRegularExpression::MultilineOption);
        QString output;
        QElapsedTimer timer;
        timer.start();
        // Ends on a match, after 30 seconds or when the process exits, whichever comes first. The
        // short wait of 200 ms keeps the last two conditions checked, and output is accumulated
        // because a line may arrive in pieces.
        while (timer.elapsed() < 30000 && process.state() == QProcess::Running) {
            process.waitForReadyRead(200);
            output += QString::fromUtf8(process.readAllStandardOutput());
            const QRegularExpressionMatch m = listening.match(output);
            if (m.hasMatch()) {
                // Reading has drained the pipe, so checks on the startup messages must use this
                // copy.
                m_lastOutput = output;
                return m.captured(1);
            }
        }
        m_lastOutput = output;
        return {};
    }
    QString m_lastOutput;

    void stop(QProcess &process)
    {
        ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        QVERIFY(process.waitForFinished(10000));
        // A process that dies from an unhandled SIGTERM is reported as a crash exit, so this line
        // proves the signal was caught and handled.
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(process.readAllStandardOutput().contains("Stopped"));
    }

    // A refused login has no token field, which reads as an empty byte array. Tests use that
    // emptiness as the sign of refusal.
    QByteArray login(const QString &base, const QString &email, const QString &password)
    {
        return request(m_nam, "POST", base + QStringLiteral("/api/login"),
                       {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}})
            .json.value(QStringLiteral("token"))
            .toString()
            .toLatin1();
    }

private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void demoClubWritesThePasswordFileAndStopsCleanly()
    {
        const QString pwFile = m_dir.filePath(QStringLiteral("demo-password"));
        QProcess process;
        const QString base = start(process,
                                   {QStringLiteral("--demo-club"), QStringLiteral("--demo-password-file"), pwFile});
        QVERIFY2(!base.isEmpty(), qPrintable(m_lastOutput + process.readAllStandardError()));
        QVERIFY(m_lastOutput.contains(QStringLiteral("Demo password written to ") + pwFile));

        QFile file(pwFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString password = QString::fromUtf8(file.readAll()).trimmed();
        QCOMPARE(password.size(), 16);
        QVERIFY(!m_lastOutput.contains(password));
        // Masks out the owner's read and write bits and expects nothing left. Mode 0600 passes,
        // while 0644 would leave the group and other read bits and fail.
        QCOMPARE(
            QFileInfo(pwFile).permissions()
                & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser),
            QFileDevice::Permissions());

        const QByteArray token = login(base, QStringLiteral("demo@tavrel.test"), password);
        QCOMPARE(token.size(), 64);
        const Answer tables = request(m_nam, "GET", base + QStringLiteral("/api/tables"), {}, token);
        QCOMPARE(tables.status, 200);
        const int demoTables = tables.json.value(QStringLiteral("data")).toArray().size();
        QVERIFY(demoTables > 0);
        stop(process);

        // A second start keeps the club's data and the signed-in device, with a new password.
        QProcess again;
        const QString base2 = start(again,
                                    {QStringLiteral("--demo-club"), QStringLiteral("--demo-password-file"), pwFile});
        QVERIFY(!base2.isEmpty());
        // Closing and opening again makes the read start at the beginning of what the second run
        // wrote.
        file.close();
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString password2 = QString::fromUtf8(file.readAll()).trimmed();
        QVERIFY(password2 != password);
        QVERIFY(login(base2, QStringLiteral("demo@tavrel.test"), password).isEmpty());
        QCOMPARE(login(base2, QStringLiteral("demo@tavrel.test"), password2).size(), 64);
        // Uses the token from the first run, which shows that sessions are kept on disk and
        // outlast both the restart and the password change.
        const Answer tables2 = request(m_nam, "GET", base2 + QStringLiteral("/api/tables"), {}, token);
        QCOMPARE(tables2.status, 200);
        QCOMPARE(tables2.json.value(QStringLiteral("data")).toArray().size(), demoTables);
        stop(again);
    }

    void createAccountPrintsItsPasswordOnce()
    {
        QProcess create;
        create.start(serviceBinary(),
                     {QStringLiteral("create-account"), QStringLiteral("--data-dir"), m_dir.path(),
                      QStringLiteral("--email"), QStringLiteral("owner@club.pk"), QStringLiteral("--club-name"),
                      QStringLiteral("Break 147"), QStringLiteral("--username"), QStringLiteral("Hamza")});
        QVERIFY(create.waitForFinished(30000));
        QCOMPARE(create.exitCode(), 0);
        const QString output = QString::fromUtf8(create.readAllStandardOutput());
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Password: (\\S+)")).match(output);
        QVERIFY2(m.hasMatch(), qPrintable(output));

        QProcess service;
        const QString base = start(service, {});
        QVERIFY(!base.isEmpty());
        QCOMPARE(login(base, QStringLiteral("owner@club.pk"), m.captured(1)).size(), 64);
        stop(service);

        // The same address in capitals must count as the same account, so the comparison ignores
        // case.
        QProcess duplicate;
        duplicate.start(serviceBinary(),
                        {QStringLiteral("create-account"), QStringLiteral("--data-dir"), m_dir.path(),
                         QStringLiteral("--email"), QStringLiteral("OWNER@club.pk"), QStringLiteral("--club-name"),
                         QStringLiteral("Other"), QStringLiteral("--username"), QStringLiteral("x")});
        QVERIFY(duplicate.waitForFinished(30000));
        QCOMPARE(duplicate.exitCode(), 1);
        QVERIFY(duplicate.readAllStandardError().contains("already been taken"));
    }

    // Arguments that cannot be understood end with exit code 2, while a host that is no address
    // ends with 1.
    void refusesBadStarts_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("port not a number") << QStringList{QStringLiteral("--port"), QStringLiteral("web")} << 2;
        QTest::newRow("port out of range") << QStringList{QStringLiteral("--port"), QStringLiteral("70000")} << 2;
        QTest::newRow("threads not a number") << QStringList{QStringLiteral("--threads"), QStringLiteral("many")} << 2;
        QTest::newRow("unknown command") << QStringList{QStringLiteral("drop-everything")} << 2;
        QTest::newRow("host not an address")
            << QStringList{QStringLiteral("--host"), QStringLiteral("example.invalid")} << 1;
    }
    void refusesBadStarts()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QProcess process;
        process.start(serviceBinary(), QStringList{QStringLiteral("--data-dir"), m_dir.path()} + arguments);
        // Waiting for the end is itself a check: a program that ignored the bad argument would
        // keep serving and time out here.
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), exitCode);
        QVERIFY(process.readAllStandardError().startsWith("tavrel-service: "));
    }
};

QTEST_GUILESS_MAIN(TestServiceCli)
#include "tst_service_cli.moc"
