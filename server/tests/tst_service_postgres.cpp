// The service on PostgreSQL: the --db addresses it takes, the schema it creates and
// upgrades on both databases, and two service processes sharing one database.

#include "Database.h"
#include "Http.h"
#include "PgCluster.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QTemporaryDir>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <memory>

namespace {

// TAVREL_SERVICE_BINARY picks another binary to test. Unset or empty, the one in the folder of the
// test executable is used.
QString serviceBinary()
{
    const QString fromEnv = qEnvironmentVariable("TAVREL_SERVICE_BINARY");
    return fromEnv.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/tavrel-service") : fromEnv;
}

// The parts of a reply that the tests look at. The status is 0 when no HTTP answer came, and
// data() is an empty object when the JSON has none.
struct Answer
{
    int status = 0;
    QJsonObject json;
    QJsonObject data() const { return json.value(QStringLiteral("data")).toObject(); }
};

// Starts the request and returns at once, so several can be under way together. The reply must go
// to finish, which reads and deletes it, and nam has to outlive it.
QNetworkReply *send(QNetworkAccessManager &nam, const QByteArray &method, const QString &url, const QJsonObject &body,
                    const QByteArray &token, const QByteArray &key = {})
{
    QNetworkRequest r{QUrl(url)};
    r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!token.isEmpty())
        r.setRawHeader("Authorization", "Bearer " + token);
    if (!key.isEmpty())
        r.setRawHeader("Idempotency-Key", key);
    // A GET drops the body. Other methods go through sendCustomRequest, which takes the method
    // name as it is.
    return method == "GET" ? nam.get(r) : nam.sendCustomRequest(r, method, QJsonDocument(body).toJson());
}

// Waits for one reply and turns it into an Answer. The reply is handed to deleteLater, so a caller
// must not use it again or finish it twice.
Answer finish(QNetworkReply *reply)
{
    // A finished reply sends no second signal, so the loop is entered only for one that is still
    // open.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Gives up after 30 seconds. A reply without an answer by then has status 0 and fails the
        // caller's comparison instead of hanging the test. The timer is bound to the loop and goes
        // with it.
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
             QJsonDocument::fromJson(reply->readAll()).object()};
    reply->deleteLater();
    return a;
}

Answer request(QNetworkAccessManager &nam, const QByteArray &method, const QString &url, const QJsonObject &body = {},
               const QByteArray &token = {}, const QByteArray &key = {})
{
    return finish(send(nam, method, url, body, token, key));
}

// One tavrel-service process on a port of its own, with its own data folder.
class ServiceProcess
{
public:
    // Starts the process and returns the address it listens on, or an empty string if it didn't
    // get that far. The caller shows output() in that case.
    QString start(const QStringList &args)
    {
        m_process.setProgram(serviceBinary());
        // Port 0 lets the system choose a free one, so two processes can run side by side. The
        // port is then known only from the line that the process prints.
        m_process.setArguments(
            QStringList{QStringLiteral("--data-dir"), m_dir.path(), QStringLiteral("--port"), QStringLiteral("0")}
            + args);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return {};
        // MultilineOption makes ^ and $ match at line ends too, so the address is found whatever
        // other lines come before it. The group captures the address without the words in front.
        static const QRegularExpression listening(QStringLiteral("^Listening on (http://127\\.0\\.0\\.1:\\d+)$"),
                                                  QRegularExpression::MultilineOption);
        QElapsedTimer timer;
        timer.start();
        // Ends after 30 seconds, or sooner if the process exits. The output is collected over the
        // rounds because a line may arrive in pieces.
        while (timer.elapsed() < 30000 && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(200);
            m_output += QString::fromUtf8(m_process.readAllStandardOutput());
            const QRegularExpressionMatch m = listening.match(m_output);
            if (m.hasMatch())
                return m.captured(1);
        }
        // Reached only on failure. The error stream is added so that output() can say why the
        // start failed.
        m_output += QString::fromUtf8(m_process.readAllStandardError());
        return {};
    }
    QString output() const { return m_output; }
    // Asks the process to end with SIGTERM and kills it only if it hasn't gone after 10 seconds.
    // This also runs when a failed check leaves the test early, so no service is left behind.
    ~ServiceProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
            if (!m_process.waitForFinished(10000))
                m_process.kill();
        }
    }

private:
    // Declared before the process and therefore destroyed after it: the data folder is removed
    // only once the process object is gone.
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_output;
};

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs a command that ends by itself, such as create-account, and waits up to 60 seconds. The two
// streams are kept apart so that a test can check each. A service that stays up belongs in
// ServiceProcess.
Run runService(const QStringList &args)
{
    QProcess process;
    process.start(serviceBinary(), args);
    process.waitForFinished(60000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

// Works at three levels: DatabaseTarget and Database are called directly, single commands are run
// to their end, and two service processes are driven over HTTP. Tests that exist for both
// databases take a postgres flag from their rows and run the same body on an SQLite file or on a
// new PostgreSQL database. Where the cluster can't be had, the test or row is skipped with the
// reason, and the SQLite rows still run.
class TestServicePostgres : public QObject
{
    Q_OBJECT

    // The shared throw-away server; the reason it is missing, for the skip, otherwise.
    PgCluster *cluster(QString *why) { return PgCluster::shared(why); }

private slots:
    // A port of -1 and empty texts mean that the address doesn't give the value. In the rejected
    // rows the columns after accepted are fillers, which the test doesn't compare.
    void addresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("options");

        // A plain path has no scheme and is accepted as it stands, with no host, user or database
        // taken from it.
        QTest::newRow("sqlite file") << "/var/lib/tavrel/service.db" << true << "" << -1 << ""
                                     << ""
                                     << "";
        QTest::newRow("full address") << "postgresql://club@db.internal:5433/tavrel" << true << "db.internal" << 5433
                                      << "club"
                                      << "tavrel"
                                      << "";
        QTest::newRow("short scheme") << "postgres://club@localhost/tavrel" << true << "localhost" << -1 << "club"
                                      << "tavrel"
                                      << "";
        QTest::newRow("host and port, user from the environment")
            << "postgresql://db.internal:5433/tavrel" << true << "db.internal" << 5433 << ""
            << "tavrel"
            << "";
        // The scheme alone is a complete address: each part is left empty, so none of them hides a
        // value from the environment.
        QTest::newRow("environment only") << "postgresql:" << true << "" << -1 << ""
                                          << ""
                                          << "";
        // With nothing between the slashes, the host and port come from the query. They end up in
        // their own fields and not in options.
        QTest::newRow("socket folder") << "postgresql:///tavrel?host=/run/postgresql&port=5432" << true
                                       << "/run/postgresql" << 5432 << ""
                                       << "tavrel"
                                       << "";
        // Settings that are let through are joined with a semicolon in the order given. That
        // separator is the reason for the last row of this table.
        QTest::newRow("tls settings") << "postgresql://club@db/tavrel?sslmode=verify-full&connect_timeout=5" << true
                                      << "db" << -1 << "club"
                                      << "tavrel"
                                      << "sslmode=verify-full;connect_timeout=5";
        // The password is a word that can't turn up in a message by chance, because the test
        // searches the error text for it.
        QTest::newRow("password in address") << "postgresql://club:hunter2secret@db/tavrel" << false << "" << -1 << ""
                                             << ""
                                             << "";
        // The colon alone is enough for a refusal, even with nothing after it.
        QTest::newRow("empty password in address") << "postgresql://club:@db/tavrel" << false << "" << -1 << ""
                                                   << ""
                                                   << "";
        QTest::newRow("unknown setting") << "postgresql://club@db/tavrel?options=-c%20x=1" << false << "" << -1 << ""
                                         << ""
                                         << "";
        QTest::newRow("setting with a space")
            << "postgresql://club@db/tavrel?application_name=a%20b" << false << "" << -1 << ""
            << ""
            << "";
        // %3B and %3D decode to a semicolon and an equals sign, so the value reads
        // "disable;host=evil". Joined into the options, it would count as a second setting and
        // name another host.
        QTest::newRow("setting that smuggles another")
            << "postgresql://club@db/tavrel?sslmode=disable%3Bhost%3Devil" << false << "" << -1 << ""
            << ""
            << "";
    }

    void addresses()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QString error;
        const std::optional<DatabaseTarget> target = DatabaseTarget::parse(text, &error);
        QCOMPARE(target.has_value(), accepted);
        // A refusal must come with a reason, and the reason must not repeat the password. The test
        // ends here, since an empty optional can't be read below.
        if (!accepted) {
            QVERIFY(!error.isEmpty());
            QVERIFY2(!error.contains(QLatin1String("hunter2secret")), qPrintable(error));
            return;
        }
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, user);
        QFETCH(QString, database);
        QFETCH(QString, options);
        QCOMPARE(target->host, host);
        QCOMPARE(target->port, port);
        QCOMPARE(target->user, user);
        QCOMPARE(target->database, database);
        QCOMPARE(target->options, options);
    }

    // Checks the same rule through the real command line, where both output streams could carry
    // the address.
    void passwordInTheAddressIsRefusedAndNeverEchoed()
    {
        QTemporaryDir dir;
        const Run run = runService({QStringLiteral("create-account"), QStringLiteral("--data-dir"), dir.path(),
                                    QStringLiteral("--db"), QStringLiteral("postgresql://club:hunter2secret@db/tavrel"),
                                    QStringLiteral("--email"), QStringLiteral("a@club.pk"),
                                    QStringLiteral("--club-name"), QStringLiteral("A"), QStringLiteral("--username"),
                                    QStringLiteral("a")});
        QCOMPARE(run.exitCode, 2);
        // The message has to name PGPASSWORD, the variable that PostgreSQL's client library reads,
        // so that the user learns where the password goes instead.
        QVERIFY2(run.err.contains(QLatin1String("PGPASSWORD")), qPrintable(run.err));
        QVERIFY(!run.err.contains(QLatin1String("hunter2secret")));
        QVERIFY(!run.out.contains(QLatin1String("hunter2secret")));
    }

    void schemaIsCreatedOnceAndUpgraded_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("sqlite") << false;
        QTest::newRow("postgresql") << true;
    }

    // Takes one database through its life: created at the current version, set back to version 2,
    // upgraded on the next opening, and at last marked as newer than the program, which must then
    // refuse it. The same steps run on both databases.
    void schemaIsCreatedOnceAndUpgraded()
    {
        QFETCH(bool, postgres);
        QTemporaryDir dir;
        QString target = dir.filePath(QStringLiteral("service.db"));
        // The file in the temporary folder is the target unless the row asks for PostgreSQL, which
        // gets a database of its own. QSKIP leaves out this row only.
        if (postgres) {
            QString why;
            PgCluster *c = cluster(&why);
            if (!c)
                QSKIP(qPrintable(why));
            target = c->socketUrl(c->createDatabase());
        }
        QString error;
        {
            // The block destroys this connection before the next ones open the same database.
            Database db;
            QVERIFY2(db.open(target, &error), qPrintable(error));
            QCOMPARE(db.schemaVersion(), schema::kVersion);
            // A database as version 2 left it: no idempotency keys yet, a club's table with a row.
            db.exec(QStringLiteral(
                "INSERT INTO accounts (email, email_key, username, password_hash, club_name, "
                "created_at, updated_at) VALUES ('a@club.pk', 'a@club.pk', 'a', 'x', 'A', 'now', 'now')"));
            // The club's id is selected from accounts, so the row fits whatever id the account was
            // given.
            db.exec(QStringLiteral("INSERT INTO tables (club_id, table_name, created_at, updated_at) "
                                   "SELECT id, 'Table 1', 'now', 'now' FROM accounts"));
            // The index has to go first, because SQLite refuses to drop a column that an index
            // uses.
            db.exec(QStringLiteral("DROP INDEX tables_club_key"));
            db.exec(QStringLiteral("ALTER TABLE tables DROP COLUMN idempotency_key"));
            // Only this number tells the next opening that there is something to upgrade.
            db.exec(QStringLiteral("UPDATE schema_version SET version = 2"));
        }
        {
            // Two openings, as two processes starting side by side would: both succeed.
            Database first, second;
            QVERIFY2(first.open(target, &error), qPrintable(error));
            // The first opening has done the upgrade by now, so the second meets a current schema
            // while the first is still connected. It must neither fail nor add a second version
            // row.
            QVERIFY2(second.open(target, &error), qPrintable(error));
            QCOMPARE(second.schemaVersion(), schema::kVersion);
            QCOMPARE(first.scalar(QStringLiteral("SELECT COUNT(*) FROM schema_version")).toInt(), 1);
            // The old row survived the upgrade, and its new column is NULL and not some made-up
            // key.
            QCOMPARE(
                first.scalar(QStringLiteral("SELECT table_name FROM tables WHERE idempotency_key IS NULL")).toString(),
                QStringLiteral("Table 1"));
            // The key's index came back with the column: one key, one record per club.
            const qint64 club = first.scalar(QStringLiteral("SELECT id FROM accounts")).toLongLong();
            // The key 'k1' is fixed in the text while the names differ, so only the key can make
            // the second insert collide.
            const QString insert = QStringLiteral("INSERT INTO tables (club_id, table_name, created_at, updated_at, "
                                                  "idempotency_key) VALUES (?, ?, 'now', 'now', 'k1')");
            const std::optional<qint64> made = first.insertUnlessKeyTaken(insert, {club, QStringLiteral("T2")});
            QVERIFY(made.has_value());
            // The other connection gets no id and no exception: a taken key is an expected result,
            // which the caller can tell from a failure.
            QVERIFY(!second.insertUnlessKeyTaken(insert, {club, QStringLiteral("T3")}).has_value());
            // Ids go on from the highest ever handed out, also after a delete.
            first.exec(QStringLiteral("DELETE FROM tables WHERE id = ?"), {*made});
            // With T2 deleted, the highest id left is that of Table 1. Counting on from there
            // would hand out T2's id again and fail the check below.
            const qint64 next = second.insert(QStringLiteral("INSERT INTO tables (club_id, table_name, created_at, "
                                                             "updated_at) VALUES (?, 'T4', 'now', 'now')"),
                                              {club});
            QVERIFY(next > *made);
            // One above the version this program knows, as a later program would leave it.
            first.exec(QStringLiteral("UPDATE schema_version SET version = ?"), {schema::kVersion + 1});
        }
        Database newer;
        // The opening must fail and not go on with a schema it doesn't know, and the message must
        // say that a newer tavrel-service is the cause.
        QVERIFY(!newer.open(target, &error));
        QVERIFY2(error.contains(QLatin1String("newer tavrel-service")), qPrintable(error));
    }

    void statementsAreKeptAndNeverRunUnderTheirReader_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::newRow("sqlite") << false;
        QTest::newRow("postgresql") << true;
    }

    // Checks two rules of the kept statements: one that is still being read isn't run again under
    // its reader, and one that is free is used again. The first part nests two reads of the same
    // text, the second counts the kept statements over twenty rounds.
    void statementsAreKeptAndNeverRunUnderTheirReader()
    {
        QFETCH(bool, postgres);
        QTemporaryDir dir;
        QString target = dir.filePath(QStringLiteral("service.db"));
        if (postgres) {
            QString why;
            PgCluster *c = cluster(&why);
            if (!c)
                QSKIP(qPrintable(why));
            target = c->socketUrl(c->createDatabase());
        }
        QString error;
        Database db;
        QVERIFY2(db.open(target, &error), qPrintable(error));
        // Table rows carry a club_id, so an account has to exist before them.
        db.exec(
            QStringLiteral("INSERT INTO accounts (email, email_key, username, password_hash, club_name, "
                           "created_at, updated_at) VALUES ('a@club.pk', 'a@club.pk', 'a', 'x', 'A', 'now', 'now')"));
        const qint64 club = db.scalar(QStringLiteral("SELECT id FROM accounts")).toLongLong();
        for (int i = 0; i < 6; ++i)
            db.exec(QStringLiteral(
                        "INSERT INTO tables (club_id, table_name, created_at, updated_at) VALUES (?, ?, 'now', 'now')"),
                    {club, QStringLiteral("T%1").arg(i)});
        // Both readers use exactly this text with different values, so that they compete for the
        // same kept statement.
        const QString byName = QStringLiteral("SELECT table_name FROM tables WHERE club_id = ? AND table_name >= ? "
                                              "ORDER BY table_name");
        // Reading one result while the same statement runs again for another: each keeps its rows.
        QStringList outer, inner;
        QSqlQuery q = db.exec(byName, {club, QStringLiteral("T0")});
        while (q.next()) {
            outer << q.value(0).toString();
            // The nested read starts after T1, with four rows of the outer one still to come.
            // Sharing one statement would reset the outer reader or mix the rows of the two.
            if (outer.size() == 2) {
                QSqlQuery nested = db.exec(byName, {club, QStringLiteral("T4")});
                while (nested.next())
                    inner << nested.value(0).toString();
            }
        }
        QCOMPARE(outer, (QStringList{"T0", "T1", "T2", "T3", "T4", "T5"}));
        QCOMPARE(inner, (QStringList{"T4", "T5"}));
        // Lets go of the outer result, so that no reader holds its statement when
        // releaseStatements is called.
        q = QSqlQuery();
        // Once released, the kept statements are run again, not prepared anew.
        db.releaseStatements();
        // Taken after byName has been run, so the loop below may add only its COUNT statement to
        // this number.
        const int kept = db.keptStatements();
        for (int i = 0; i < 20; ++i) {
            // Six tables less the one named leaves 5. The name changes with i while the text
            // doesn't, so a value left over from an earlier round isn't enough to explain the
            // count.
            QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tables WHERE club_id = ? AND table_name <> ?"),
                               {club, QStringLiteral("T%1").arg(i % 6)})
                         .toInt(),
                     5);
            QSqlQuery rows = db.exec(byName, {club, QStringLiteral("T3")});
            int n = 0;
            while (rows.next())
                ++n;
            // T3, T4 and T5 are the names from T3 on.
            QCOMPARE(n, 3);
            db.releaseStatements();
        }
        // Twenty rounds with two statements each add one in all, the COUNT. Preparing them anew
        // each time would show up here as a higher number.
        QCOMPARE(db.keptStatements(), kept + 1);
        // A failing statement leaves the kept ones usable.
        QVERIFY_THROWS_EXCEPTION(ApiError,
                                 db.exec(QStringLiteral("INSERT INTO tables (club_id, table_name, "
                                                        "created_at, updated_at) VALUES (?, NULL, 'now', 'now')"),
                                         {club}));
        // No table is called "none", so all six are counted. This also shows that the failed
        // insert left no row.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tables WHERE club_id = ? AND table_name <> ?"),
                           {club, QStringLiteral("none")})
                     .toInt(),
                 6);
    }

    // Runs two services on one PostgreSQL database and sends each kind of write through both, in
    // turn or at once. Keys, tokens, balances, settlements and stock must hold across the
    // processes, so they can't depend on anything that one process keeps to itself. The steps
    // build on each other: the member's balance is 800 after the payments, and the later checks
    // start from that.
    void twoProcessesShareOneDatabase()
    {
        QString why;
        PgCluster *c = cluster(&why);
        if (!c)
            QSKIP(qPrintable(why));
        const QString url = c->tcpUrl(c->createDatabase());

        // The account is made by the command line on the same database.
        QTemporaryDir adminDir;
        const Run created = runService(
            {QStringLiteral("create-account"), QStringLiteral("--data-dir"), adminDir.path(), QStringLiteral("--db"),
             url, QStringLiteral("--email"), QStringLiteral("Two@Counters.pk"), QStringLiteral("--club-name"),
             QStringLiteral("Two Counters"), QStringLiteral("--username"), QStringLiteral("two")});
        QVERIFY2(created.exitCode == 0, qPrintable(created.err));
        // The command makes up the password and prints it on a line of its own, so the test can
        // only get it from there.
        const QString password = QRegularExpression(QStringLiteral("^Password: (\\S+)$"),
                                                    QRegularExpression::MultilineOption)
                                     .match(created.out)
                                     .captured(1);
        QVERIFY(!password.isEmpty());

        // Both are stopped by their destructors when the test ends, also when a check fails
        // half-way.
        ServiceProcess a, b;
        const QString baseA = a.start({QStringLiteral("--db"), url});
        QVERIFY2(!baseA.isEmpty(), qPrintable(a.output()));
        // Started after the first has reported its address, so this process meets a database that
        // is already in use.
        const QString baseB = b.start({QStringLiteral("--db"), url});
        QVERIFY2(!baseB.isEmpty(), qPrintable(b.output()));
        QVERIFY(baseA != baseB);

        QNetworkAccessManager nam;
        // E-mail in any letter case; the token of one process opens the other.
        const Answer login = request(
            nam, "POST", baseA + QStringLiteral("/api/login"),
            {{QStringLiteral("email"), QStringLiteral("two@counters.PK")}, {QStringLiteral("password"), password}});
        QCOMPARE(login.status, 200);
        const QByteArray token = login.json.value(QStringLiteral("token")).toString().toLatin1();
        QCOMPARE(request(nam, "GET", baseB + QStringLiteral("/api/user-data"), {}, token).status, 200);

        // Records written through one are read through the other; ids never collide.
        QSet<qint64> ids;
        for (int i = 0; i < 6; ++i) {
            // Even numbers go to the first process and odd ones to the second.
            const QString base = i % 2 ? baseB : baseA;
            const Answer made = request(nam, "POST", base + QStringLiteral("/api/tables"),
                                        {{QStringLiteral("table_name"), QStringLiteral("Table %1").arg(i)}}, token);
            QCOMPARE(made.status, 201);
            ids.insert(made.data().value(QStringLiteral("id")).toInteger());
        }
        // A set drops duplicates, so six entries mean that the two processes gave out six
        // different ids.
        QCOMPARE(ids.size(), 6);
        QCOMPARE(request(nam, "GET", baseB + QStringLiteral("/api/tables"), {}, token)
                     .json.value(QStringLiteral("data"))
                     .toArray()
                     .size(),
                 6);

        // A create repeated through the other process is the same record.
        const Answer first = request(nam, "POST", baseA + QStringLiteral("/api/memcreate"),
                                     {{QStringLiteral("name"), QStringLiteral("Bilal")}}, token, "member-1");
        // The name differs on purpose: the same id must come back because of the key and not
        // because the bodies are alike.
        const Answer again = request(nam, "POST", baseB + QStringLiteral("/api/memcreate"),
                                     {{QStringLiteral("name"), QStringLiteral("Bilal A.")}}, token, "member-1");
        QCOMPARE(first.status, 201);
        // The repeat is answered with 201 like the first, so a counter whose answer was lost
        // needn't treat it differently.
        QCOMPARE(again.status, 201);
        const qint64 member = first.data().value(QStringLiteral("id")).toInteger();
        QCOMPARE(again.data().value(QStringLiteral("id")).toInteger(), member);
        QCOMPARE(request(nam, "GET", baseA + QStringLiteral("/api/allmembers"), {}, token)
                     .json.value(QStringLiteral("data"))
                     .toArray()
                     .size(),
                 1);

        // Dues of 1000, then twenty payments of 10 sent at once, half to each process:
        // every one is counted.
        QCOMPARE(request(nam, "PUT", baseA + QStringLiteral("/api/updatemem/%1").arg(member),
                         {{QStringLiteral("name"), QStringLiteral("Bilal")}, {QStringLiteral("current_balance"), 1000}},
                         token)
                     .status,
                 200);
        QList<QNetworkReply *> replies;
        // All twenty are sent before the first is waited for, so they overlap. 1000 less 20 times
        // 10 leaves 800.
        for (int i = 0; i < 20; ++i)
            replies << send(nam, "POST", (i % 2 ? baseB : baseA) + QStringLiteral("/api/paymentmem/%1").arg(member),
                            {{QStringLiteral("amount"), 10}}, token);
        for (QNetworkReply *reply : replies)
            QCOMPARE(finish(reply).status, 200);
        const QJsonObject after =
            request(nam, "GET", baseB + QStringLiteral("/api/singlemember/%1").arg(member), {}, token).data();
        QCOMPARE(after.value(QStringLiteral("current_balance")).toDouble(), 800.0);
        int payments = 0;
        // Taken one after another, the payments leave 990, 980 and so on down to 800, twenty
        // different values. Two that started from the same balance would leave the same value and
        // make the set smaller.
        QSet<double> balancesAfter;
        for (const QJsonValue &line : after.value(QStringLiteral("history_log")).toArray()) {
            // Only payments are counted, so any line written when the balance was set to 1000
            // stays out of the number.
            if (line.toObject().value(QStringLiteral("type")).toString() == QLatin1String("payment")) {
                ++payments;
                balancesAfter.insert(line.toObject().value(QStringLiteral("balance_after")).toDouble());
            }
        }
        QCOMPARE(payments, 20);
        QCOMPARE(balancesAfter.size(), 20); // each payment saw the balance the one before left

        // Balance changes sent at once through both processes, each twice (a resend racing
        // the first): every change counts once.
        replies.clear();
        // Ten debits and ten payments of 5 cancel out, so the balance is expected to be 800 again
        // after the forty requests.
        for (int i = 0; i < 20; ++i) {
            const QJsonObject body{
                {QStringLiteral("kind"), i % 2 ? QStringLiteral("debit") : QStringLiteral("payment")},
                {QStringLiteral("amount"), 5}};
            // The key depends on i alone, so the request to the second process is the same change
            // as the one to the first.
            const QByteArray key = "counter:member_change:" + QByteArray::number(i);
            const QString path = QStringLiteral("/api/members/%1/changes").arg(member);
            replies << send(nam, "POST", baseA + path, body, token, key);
            replies << send(nam, "POST", baseB + path, body, token, key);
        }
        for (QNetworkReply *reply : replies)
            QCOMPARE(finish(reply).status, 200);
        QCOMPARE(request(nam, "GET", baseA + QStringLiteral("/api/singlemember/%1").arg(member), {}, token)
                     .data()
                     .value(QStringLiteral("current_balance"))
                     .toDouble(),
                 800.0);

        // One ticket settled at once through both processes, under two keys: one wins,
        // the other is told, and the member is charged once.
        const Answer game = request(nam, "POST", baseA + QStringLiteral("/api/gameend/1"),
                                    {{QStringLiteral("start_time"), QStringLiteral("2025-03-07 09:05:00")},
                                     {QStringLiteral("end_time"), QStringLiteral("2025-03-07 09:45:00")},
                                     {QStringLiteral("game_type"), QStringLiteral("Century")},
                                     {QStringLiteral("game_total"), 300}},
                                    token);
        QCOMPARE(game.status, 201);
        const qint64 gameId = game.data().value(QStringLiteral("id")).toInteger();
        // Builds the body for the one game. Khata names the member to be charged; cash leaves the
        // member out.
        const auto settlement = [&](const QString &mode, qint64 ticket) {
            QJsonObject body{{QStringLiteral("ticket_id"), ticket},
                             {QStringLiteral("payment_mode"), mode},
                             {QStringLiteral("game_ids"), QJsonArray{gameId}},
                             {QStringLiteral("amount"), 300}};
            if (mode == QLatin1String("khata"))
                body.insert(QStringLiteral("member_id"), member);
            return body;
        };
        QList<QNetworkReply *> settles{send(nam, "POST", baseA + QStringLiteral("/api/settle"),
                                            settlement(QStringLiteral("khata"), 1), token, "counter-a:settlement:1"),
                                       send(nam, "POST", baseB + QStringLiteral("/api/settle"),
                                            settlement(QStringLiteral("cash"), 2), token, "counter-b:settlement:2")};
        // finish can be called in either order, whichever answer comes first. The sort then makes
        // the result independent of who won.
        QList<int> statuses{finish(settles[0]).status, finish(settles[1]).status};
        std::sort(statuses.begin(), statuses.end());
        QCOMPARE(statuses, (QList<int>{200, 409}));
        const double charged = request(nam, "GET", baseB + QStringLiteral("/api/singlemember/%1").arg(member), {},
                                       token)
                                   .data()
                                   .value(QStringLiteral("current_balance"))
                                   .toDouble();
        // Either outcome is right: 800 if cash won and the member wasn't charged, 1100 if khata
        // won and added 300 once.
        QVERIFY2(charged == 800.0 || charged == 1100.0, qPrintable(QString::number(charged)));

        // Twenty sales of one product sent at once, half to each process: the stock
        // falls by every one of them, and each saw the stock the one before left.
        const Answer cola = request(nam, "POST", baseA + QStringLiteral("/api/products"),
                                    {{QStringLiteral("name"), QStringLiteral("Cola")},
                                     {QStringLiteral("cost"), 120},
                                     {QStringLiteral("category"), QStringLiteral("Drinks")},
                                     {QStringLiteral("quantity"), 24}},
                                    token);
        QCOMPARE(cola.status, 201);
        const qint64 product = cola.data().value(QStringLiteral("id")).toInteger();
        replies.clear();
        // Each sale has a key of its own, so none is taken for a resend. 24 less 20 leaves 4.
        for (int i = 0; i < 20; ++i)
            replies << send(nam, "POST",
                            (i % 2 ? baseB : baseA) + QStringLiteral("/api/products/%1/stock-changes").arg(product),
                            {{QStringLiteral("kind"), QStringLiteral("sale")}, {QStringLiteral("quantity"), -1}}, token,
                            QByteArray("sale-") + QByteArray::number(i));
        QSet<qint64> stockAfter;
        for (QNetworkReply *reply : replies) {
            const Answer sold = finish(reply);
            QCOMPARE(sold.status, 200);
            // The stock after each sale runs from 23 down to 4 in some order. Two sales that read
            // the same stock would report the same number, and the set would hold fewer than
            // twenty.
            stockAfter.insert(sold.json.value(QStringLiteral("new_quantity")).toInteger());
        }
        QCOMPARE(stockAfter.size(), 20);
        QCOMPARE(request(nam, "GET", baseB + QStringLiteral("/api/products/%1").arg(product), {}, token)
                     .data()
                     .value(QStringLiteral("quantity"))
                     .toInteger(),
                 4);

        // Signing out through one process ends the token on the other.
        QCOMPARE(request(nam, "POST", baseB + QStringLiteral("/api/logout"), {}, token).status, 200);
        // The first process accepted this token up to now. It must notice a logout that it didn't
        // handle itself, so it can't go by a copy of its own.
        QCOMPARE(request(nam, "GET", baseA + QStringLiteral("/api/user-data"), {}, token).status, 401);
    }
};

// The requests and the child processes need Qt's event handling but no display, so a
// QCoreApplication is enough. It also gives serviceBinary the folder to look in.
QTEST_GUILESS_MAIN(TestServicePostgres)
#include "tst_service_postgres.moc"
