// What a games pull costs with a club's real history, against a tavrel-service on loopback.
//
//   bench_sync_pages [path/to/tavrel-service] [games] [members]
//
// Fills a service's store with a club of 200,000 games and 2,000 members with 50 ledger
// lines each (written straight into its database, then the service is started on it), and
// measures, for the paged pull and for the whole-list answer the pull used to read:
//   (a) a first sign-in pull on a new counter: bytes on the wire, time, the program's peak
//       memory, the service's peak memory;
//   (b) the pull after one stop (one game sent): bytes and time.
// The members list is measured the same way. Figures only: nothing here passes or fails.

#include "core/AppConfig.h"
#include "core/network/ApiClient.h"
#include "core/network/ApiConstants.h"
#include "core/network/ConnectivityService.h"
#include "core/network/JsonBody.h"
#include "core/session/MemorySecretStore.h"
#include "core/session/Preferences.h"
#include "core/session/SessionManager.h"
#include "core/session/SyncCursors.h"
#include "database/dao/GameDao.h"
#include "database/dao/MemberDao.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/GameRepository.h"
#include "database/repositories/MemberRepository.h"
#include "database/sync/EntitySync.h"
#include "services/GameService.h"
#include "services/GameUpload.h"
#include "services/MemberService.h"
#include "services/ServicePage.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <cstdio>
#include <memory>

namespace {

// Flushing after each line makes a figure appear as soon as it is measured, even when the output
// goes to a pipe or file, where stdio would otherwise hold it back.
void print(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// Peak resident memory of a process (this one without a pid), in MB.
double peakMb(qint64 pid = 0)
{
    // A pid of 0 stands for this process. Both paths exist only where Linux's /proc does;
    // elsewhere the open fails and the reading is -1, which callers print as it is.
    QFile f(pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // VmHWM is the kernel's high-water mark for resident memory, so a spike is caught even when
    // the memory has been given back before the reading. The value is in kB: 204800 becomes 200
    // MB.
    static const QRegularExpression hwm(QStringLiteral("VmHWM:\\s+(\\d+) kB"));
    const auto m = hwm.match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toDouble() / 1024.0 : -1;
}

// Forgets the peak so far, so the next reading covers only what follows.
void resetPeak(qint64 pid = 0)
{
    // Writing 5 to clear_refs sets the peak down to what is resident now, not to zero. A reading
    // taken straight afterwards is therefore the baseline of the process. If the file cannot be
    // opened, the old peak stays and later readings include it.
    QFile f(pid ? QStringLiteral("/proc/%1/clear_refs").arg(pid) : QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

QString sizeText(qint64 bytes)
{
    // The largest unit is tried first, and the cast to double keeps the fraction: 1536 bytes gives
    // 1.5 KB, and 1048576 is already 1.0 MB.
    if (bytes >= 1024 * 1024)
        return QStringLiteral("%1 MB").arg(double(bytes) / (1024 * 1024), 0, 'f', 1);
    if (bytes >= 1024)
        return QStringLiteral("%1 KB").arg(double(bytes) / 1024, 0, 'f', 1);
    return QStringLiteral("%1 B").arg(bytes);
}

// Runs one tavrel-service process at a time over a fixed data directory. The directory and the
// port outlive stop(), so a second start() serves the same store at the same address. The
// destructor stops the process, so leaving main early does not leave it running.
class Service
{
public:
    Service(QString binary, QString dataDir)
        : m_binary(std::move(binary))
        , m_dataDir(std::move(dataDir))
    {}
    ~Service() { stop(); }

    // Returns true only once the service has printed its listening address, so requests can be
    // sent straight after. With `demo` the service is also asked to set up the demo club and is
    // given the file for its password.
    bool start(bool demo, const QString &passwordFile = {})
    {
        m_process = std::make_unique<QProcess>();
        // On the first start m_port is 0, which leaves the choice of a free port to the system.
        // The number read from the output below is kept, so the next start asks for that same
        // port.
        QStringList args{QStringLiteral("--host"), QStringLiteral("127.0.0.1"),  QStringLiteral("--port"),
                         QString::number(m_port),  QStringLiteral("--data-dir"), m_dataDir};
        if (demo)
            args << QStringLiteral("--demo-club") << QStringLiteral("--demo-password-file") << passwordFile;
        m_process->start(m_binary, args);
        if (!m_process->waitForStarted(10000))
            return false;
        static const QRegularExpression listening(QStringLiteral("Listening on http://127\\.0\\.0\\.1:(\\d+)"));
        QByteArray out;
        QElapsedTimer t;
        t.start();
        // Waits in steps of 200 ms for at most a minute, and gives up early if the process exits,
        // for instance over a bad argument.
        while (t.elapsed() < 60000 && m_process->state() == QProcess::Running) {
            m_process->waitForReadyRead(200);
            out += m_process->readAllStandardOutput();
            const auto m = listening.match(QString::fromUtf8(out));
            if (m.hasMatch()) {
                m_port = m.captured(1).toInt();
                return true;
            }
        }
        // After a timeout the process may still be running. It stays in m_process, where stop() or
        // the destructor ends it.
        return false;
    }
    void stop()
    {
        if (m_process && m_process->state() == QProcess::Running) {
            // terminate() asks for an orderly exit and the wait gives it ten seconds. If it is
            // still running then, destroying the QProcess in reset() kills it. Either way no
            // service process is left before the store is written to directly.
            m_process->terminate();
            m_process->waitForFinished(10000);
        }
        m_process.reset();
    }
    // Gives 0 when nothing is running, and peakMb() and resetPeak() take 0 to mean this program.
    // Use it for measuring only while the service is up.
    qint64 pid() const { return m_process ? m_process->processId() : 0; }
    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    QString m_binary, m_dataDir;
    std::unique_ptr<QProcess> m_process;
    int m_port = 0;
};

// The club's history written straight into the service's store: far quicker than 200,000
// requests, and the same rows the requests would leave (each with its own change number).
bool fill(const QString &dbPath, int games, int members, int lines)
{
    // A named connection keeps this one apart from the default connection and from those the
    // program opens for its own local database.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
    db.setDatabaseName(dbPath);
    if (!db.open())
        return false;
    QSqlQuery q(db);
    // The account with the lowest id is taken as the club, so the service must have been started
    // once with the demo club before this runs.
    const qint64 club = [&] {
        q.exec(QStringLiteral("SELECT id FROM accounts ORDER BY id LIMIT 1"));
        return q.next() ? q.value(0).toLongLong() : 0;
    }();
    q.exec(QStringLiteral("SELECT COALESCE(MAX(value), 0) FROM change_counters WHERE club_id = %1").arg(club));
    // Numbering goes on from the club's present counter, so the new rows get change numbers above
    // those already handed out.
    qint64 seq = q.next() ? q.value(0).toLongLong() : 0;
    // One transaction covers all rows. Committed one by one, each insert would wait for the disk
    // and the filling would take far longer.
    db.transaction();
    const QString now = QStringLiteral("2025-03-07T10:00:00.000Z");
    // Eleven values are bound by position, in column order; the five literals in the statement
    // take no bind. A new column needs its addBindValue at the matching place in the loop below.
    q.prepare(
        QStringLiteral("INSERT INTO games (club_id, table_id, start_time, end_time, game_total, price_per_minute, "
                       "products, member_ids, game_type, player_mode, status, payment_mode, ticket_id, created_at, "
                       "updated_at, change_seq) VALUES (?, ?, ?, ?, ?, ?, ?, '[]', 'Century', 'Single', 'paid', "
                       "'cash', ?, ?, ?, ?)"));
    const QString products = QStringLiteral(
        "[{\"productId\":4,\"name\":\"Cola\",\"quantity\":2,\"unit_cost\":120,\"total_cost\":240}]");
    for (int i = 0; i < games; ++i) {
        // Games start 450 seconds apart, 192 a day, so 200,000 of them run from January 2022 into
        // November 2024. The tables take turns in twelves, so one table gets a game every 5400
        // seconds, and with games of 1800 seconds none overlap on a table. The qint64 cast keeps
        // the product from overflowing int at very large counts.
        const QDateTime start = QDateTime(QDate(2022, 1, 1), QTime(10, 0)).addSecs(qint64(i) * 450);
        q.addBindValue(club);
        q.addBindValue(1 + i % 12);
        q.addBindValue(start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        q.addBindValue(start.addSecs(1800).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        // The remainder is taken before the multiplication, so totals step from 300 to 600: game 9
        // has remainder 2 and costs 400.
        q.addBindValue(300.0 + i % 7 * 50);
        q.addBindValue(10.0);
        // One game in four carries a product line, so the measured answers hold a mix of short and
        // longer rows.
        q.addBindValue(i % 4 == 0 ? products : QStringLiteral("[]"));
        // The start time in milliseconds serves as ticket id. It differs for each row because the
        // starts are 450 seconds apart.
        q.addBindValue(start.toMSecsSinceEpoch());
        q.addBindValue(now);
        q.addBindValue(now);
        q.addBindValue(++seq);
        if (!q.exec())
            return false;
    }
    // Members and ledger lines have a statement each, so both stay prepared while the loop
    // switches between them.
    QSqlQuery m(db), l(db);
    m.prepare(QStringLiteral("INSERT INTO members (club_id, name, number, current_balance, created_at, updated_at, "
                             "change_seq) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    l.prepare(QStringLiteral("INSERT INTO member_ledger (member_id, club_id, date, type, amount, description, "
                             "balance_after) VALUES (?, ?, '2025-03-07 10:00:00', 'khata', 300, 'Khata debit', ?)"));
    for (int i = 0; i < members; ++i) {
        m.addBindValue(club);
        m.addBindValue(QStringLiteral("Member %1").arg(i));
        // Padding to five digits keeps the numbers equally long: member 42 ends in 00042.
        m.addBindValue(QStringLiteral("+9230011%1").arg(i, 5, 10, QLatin1Char('0')));
        // This has to agree with the last ledger line below: 50 lines of 300 make 15000, and the
        // line with j = 49 has a balance_after of 300 * 50 = 15000.
        m.addBindValue(300.0 * lines);
        m.addBindValue(now);
        m.addBindValue(now);
        // Only the member row takes a change number; its ledger lines are written without one.
        m.addBindValue(++seq);
        if (!m.exec())
            return false;
        // The ledger lines refer to the member by the id the database has just given it, so it is
        // read before they are inserted.
        const qint64 id = m.lastInsertId().toLongLong();
        for (int j = 0; j < lines; ++j) {
            l.addBindValue(id);
            l.addBindValue(club);
            l.addBindValue(300.0 * (j + 1));
            if (!l.exec())
                return false;
        }
    }
    // The counter is moved to the last number used. Left behind, it would let later changes get
    // numbers that these rows already have. Both places marked %2 are filled by the second arg().
    q.exec(QStringLiteral("INSERT INTO change_counters (club_id, value) VALUES (%1, %2) "
                          "ON CONFLICT (club_id) DO UPDATE SET value = %2")
               .arg(club)
               .arg(seq));
    const bool ok = db.commit();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return ok;
}

// The result of one request, or the sum of several. pages() adds up bytes and time only and leaves
// `json` empty.
struct Fetched
{
    qint64 bytes = 0;
    double ms = 0;
    QJsonObject json;
};

// One GET as the program sends it, timed, the answer's size counted.
Fetched get(QNetworkAccessManager &nam, const QString &url, const QString &token)
{
    QNetworkRequest request{QUrl(url)};
    request.setRawHeader("Authorization", "Bearer " + token.toLatin1());
    request.setRawHeader("Accept", "application/json");
    QElapsedTimer t;
    t.start();
    QNetworkReply *reply = nam.get(request);
    // The reply arrives through the event loop, so connecting after get() cannot miss `finished`.
    // The local loop turns the asynchronous request into a plain call that returns when the answer
    // is complete or has failed.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    Fetched f;
    const QByteArray body = reply->readAll();
    // The clock is read after the body but before the JSON is parsed, so the figure covers the
    // request and its transfer, not the decoding.
    f.ms = double(t.nsecsElapsed()) / 1e6;
    // Only the body is counted, not the headers.
    f.bytes = body.size();
    // A body that is not a JSON object leaves this empty. pages() then finds no `has_more` and
    // stops instead of asking for ever.
    f.json = QJsonDocument::fromJson(body).object();
    reply->deleteLater();
    return f;
}

// Every page of a list from the start (or from `since`), as the paged pull asks for them.
Fetched pages(QNetworkAccessManager &nam, const QString &base, const QString &path, const QString &token,
              std::optional<QString> since, int limit, int *count)
{
    Fetched total;
    *count = 0;
    for (;;) {
        const Fetched page = get(nam, base + ServicePage::pathOf(path, since, limit), token);
        total.bytes += page.bytes;
        total.ms += page.ms;
        // Counted before the test for more, so the last page is included, and so is a lone empty
        // one.
        ++*count;
        if (!page.json.value(QStringLiteral("has_more")).toBool())
            return total;
        // The answer's `next` becomes the starting point of the following request. `since` is a
        // copy, so the caller's cursor does not change.
        since = page.json.value(QStringLiteral("next")).toString();
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Test mode sends Qt's standard paths to separate test directories, so a run does not touch
    // the settings or data of an installed program.
    QStandardPaths::setTestModeEnabled(true);
    const QString binary = argc > 1
                               ? QString::fromLocal8Bit(argv[1])
                               : QCoreApplication::applicationDirPath() + QStringLiteral("/../server/tavrel-service");
    // An argument that is not a number becomes 0, which adds no rows of that kind.
    const int games = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 200000;
    const int members = argc > 3 ? QString::fromLatin1(argv[3]).toInt() : 2000;
    const int lines = 50;

    // Declared before `service` so that it is destroyed after it: the process has stopped by the
    // time its data directory is removed.
    QTemporaryDir dir;
    const QString dataDir = dir.filePath(QStringLiteral("service"));
    Service service(binary, dataDir);
    const QString passwordFile = dir.filePath(QStringLiteral("password.txt"));
    // The first start exists to create the store, the demo account and the password file. fill()
    // needs all the tables and that account in place.
    if (!service.start(true, passwordFile)) {
        print(QStringLiteral("tavrel-service did not start: ") + binary);
        return 1;
    }
    // The service is stopped before its database is written to from here, so nothing else is
    // writing and the next start reads the finished store.
    service.stop();
    QFile pf(passwordFile);
    pf.open(QIODevice::ReadOnly);
    // Trimming drops a line end after the password, which would otherwise be sent as part of it.
    const QString password = QString::fromUtf8(pf.readAll()).trimmed();
    QElapsedTimer timer;
    timer.start();
    if (!fill(dataDir + QStringLiteral("/service.db"), games, members, lines)) {
        print(QStringLiteral("could not fill the service's store"));
        return 1;
    }
    print(QStringLiteral("club filled: %1 games, %2 members with %3 ledger lines each (%4 s)")
              .arg(games)
              .arg(members)
              .arg(lines)
              .arg(double(timer.elapsed()) / 1000, 0, 'f', 1));
    // No demo flag this time, as the club is already in the store.
    if (!service.start(false)) {
        print(QStringLiteral("tavrel-service did not start again"));
        return 1;
    }

    // The counter: a new local database, signed in to the club.
    Preferences::useFileForTesting(dir.filePath(QStringLiteral("preferences.ini")));
    // The in-memory secret store is put in before init(), so the session is not read from or
    // written to the system's own key storage.
    SessionManager::instance().setSecretStore(std::make_unique<MemorySecretStore>());
    QCoro::waitFor(SessionManager::instance().init());
    DatabaseHelper::instance().setDatabasePathForTesting(dir.filePath(QStringLiteral("tavrel.db")));
    // Asking for the database here makes its opening part of the setup, not of the first timed
    // pull.
    DatabaseHelper::instance().database();
    AppConfig config = AppConfig::current();
    // The address is known only now, since the port was chosen by the running service.
    config.serviceBaseUrl = service.baseUrl();
    AppConfig::setCurrent(config);
    // Connectivity is forced to online, so the pulls do not depend on the machine's network.
    ConnectivityService::instance().setOverrideForTesting(true);
    JsonBody login;
    login.add(QStringLiteral("email"), QStringLiteral("demo@tavrel.test"));
    login.add(QStringLiteral("password"), password);
    const QVariantMap answer = QCoro::waitFor(
        ApiClient::instance().post(QString::fromLatin1(ApiConstants::login), login));
    // The token is used twice: saved in the session for the program's own pulls, and passed by
    // hand to the plain requests that count bytes.
    const QString token = answer.value(QStringLiteral("token")).toString();
    const QVariantMap user = answer.value(QStringLiteral("user")).toMap();
    QCoro::waitFor(SessionManager::instance().saveSession(QStringLiteral("demo@tavrel.test"), QStringLiteral("owner"),
                                                          token, user.value(QStringLiteral("id")).toLongLong(),
                                                          user.value(QStringLiteral("username")).toString()));

    QNetworkAccessManager nam;
    const QString base = service.baseUrl();
    const QString gamesPath = QString::fromLatin1(ApiConstants::allGames);
    const QString membersPath = QString::fromLatin1(ApiConstants::allMembers);

    // (a) First sign-in pull, paged: the program's own pull.
    resetPeak();
    resetPeak(service.pid());
    // Read right after the reset, this is the memory the program already held, printed beside the
    // peak so the cost of the pull can be told apart.
    const double programBefore = peakMb();
    timer.restart();
    QCoro::waitFor(GameRepository::instance().syncWithServer());
    const double pullMs = double(timer.elapsed());
    // Both peaks are taken before pages() runs, because its requests would add to them.
    const double programPeak = peakMb();
    const double servicePeakPaged = peakMb(service.pid());
    int pageCount = 0;
    // The repository does not tell how many bytes it received, so the same pages are fetched again
    // from the start and counted. This second walk stores nothing and is not part of the time
    // printed.
    const Fetched wirePaged = pages(nam, base, gamesPath, token, std::nullopt, entitysync::kPageSize, &pageCount);
    print(QStringLiteral("(a) first pull, in pages of %1: %2 games stored, %3 pages, %4 on the wire, %5 s; "
                         "program peak %6 MB (%7 MB before the pull); service peak %8 MB")
              .arg(entitysync::kPageSize)
              .arg(GameDao::instance().getAll().size())
              .arg(pageCount)
              .arg(sizeText(wirePaged.bytes))
              .arg(pullMs / 1000, 0, 'f', 2)
              .arg(programPeak, 0, 'f', 0)
              .arg(programBefore, 0, 'f', 0)
              .arg(servicePeakPaged, 0, 'f', 0));

    // (b) A stop: one game sent, then the pull that follows.
    GameUpload upload;
    upload.tableId = 1;
    upload.startTime = QStringLiteral("2025-03-08 10:00:00");
    upload.endTime = QStringLiteral("2025-03-08 10:30:00");
    upload.totalPrice = 300;
    upload.gameType = QStringLiteral("Century");
    upload.playerMode = QStringLiteral("Single");
    QCoro::waitFor(GameService::instance().sendGameToServer(upload));
    // The cursor is loaded after the game is sent but before the pull that fetches it. The byte
    // count below starts from it, since the stored cursor may have moved past the new game by
    // then.
    const std::optional<QString> cursor = syncCursors::load(QStringLiteral("games"));
    QList<double> stopMs;
    // The first round brings the new game and the other four find nothing. Only the first and the
    // last are printed, as the cost with and without a change.
    for (int i = 0; i < 5; ++i) {
        timer.restart();
        QCoro::waitFor(GameRepository::instance().syncWithServer());
        // Nanoseconds are read here because a pull this short would lose its fraction in whole
        // milliseconds.
        stopMs << double(timer.nsecsElapsed()) / 1e6;
        if (i == 0)
            upload.totalPrice = 350; // the next rounds have nothing new
    }
    int stopPages = 0;
    const Fetched wireStop = pages(nam, base, gamesPath, token, cursor, entitysync::kPageSize, &stopPages);
    print(QStringLiteral("(b) pull after one stop: %1 on the wire, %2 ms (one new game); %3 ms with nothing new")
              .arg(sizeText(wireStop.bytes))
              .arg(stopMs.first(), 0, 'f', 1)
              .arg(stopMs.last(), 0, 'f', 1));

    // Members: the program's own first pull, in pages without the ledgers, then the pull
    // after one payment at another counter.
    resetPeak();
    // Both peaks start again, so the game pull measured above does not show in the members'
    // figures.
    resetPeak(service.pid());
    timer.restart();
    QCoro::waitFor(MemberRepository::instance().syncWithServer());
    const double memberPullMs = double(timer.elapsed());
    const double memberProgramPeak = peakMb();
    const double memberServicePeak = peakMb(service.pid());
    int memberPages = 0;
    const Fetched membersPaged = pages(nam, base, membersPath, token, std::nullopt, entitysync::kPageSize,
                                       &memberPages);
    print(QStringLiteral("members, first pull in pages of %1: %2 members stored, %3 pages, %4 on the wire, %5 ms; "
                         "program peak %6 MB; service peak %7 MB")
              .arg(entitysync::kPageSize)
              .arg(MemberDao::instance().getAll().size())
              .arg(memberPages)
              .arg(sizeText(membersPaged.bytes))
              .arg(memberPullMs, 0, 'f', 0)
              .arg(memberProgramPeak, 0, 'f', 0)
              .arg(memberServicePeak, 0, 'f', 0));
    // As with the games, the cursor from before the change is kept for counting the bytes
    // afterwards.
    const std::optional<QString> memberCursor = syncCursors::load(QStringLiteral("members"));
    // first() needs at least one stored member, so this step relies on the pull above having
    // brought some.
    const qint64 payee = MemberDao::instance().getAll().first().serverId().value_or(0);
    QCoro::waitFor(MemberService::instance().recordPayment(payee, 100, QString()));
    timer.restart();
    QCoro::waitFor(MemberRepository::instance().syncWithServer());
    const double memberStopMs = double(timer.nsecsElapsed()) / 1e6;
    int memberStopPages = 0;
    const Fetched memberWire = pages(nam, base, membersPath, token, memberCursor, entitysync::kPageSize,
                                     &memberStopPages);
    print(QStringLiteral("members, pull after one payment: %1 on the wire, %2 ms")
              .arg(sizeText(memberWire.bytes))
              .arg(memberStopMs, 0, 'f', 1));

    // Before: the whole list in one answer, as every pull read it.
    resetPeak(service.pid());
    // Without a cursor or limit in the address, the service answers with the whole list. The
    // request goes through the plain network manager, not ApiClient, so the full size can be
    // counted even when it is over ApiClient's bound.
    const Fetched whole = get(nam, base + gamesPath, token);
    const double servicePeakWhole = peakMb(service.pid());
    print(
        QStringLiteral(
            "before, every pull: the whole game list in one answer: %1 on the wire, %2 s; service peak %3 MB; "
            "%4 the program's 50 MB answer bound")
            .arg(sizeText(whole.bytes))
            .arg(whole.ms / 1000, 0, 'f', 2)
            .arg(servicePeakWhole, 0, 'f', 0)
            .arg(whole.bytes > ApiClient::kDefaultMaxAnswerBytes ? QStringLiteral("over") : QStringLiteral("within")));
    // Reset once more, otherwise the peak of the whole game list would hide the one for the
    // members.
    resetPeak(service.pid());
    const Fetched wholeMembers = get(nam, base + membersPath, token);
    print(QStringLiteral("before, members with their ledgers in one answer (every pull): %1 on the wire, %2 ms; "
                         "service peak %3 MB")
              .arg(sizeText(wholeMembers.bytes))
              .arg(wholeMembers.ms, 0, 'f', 0)
              .arg(peakMb(service.pid()), 0, 'f', 0));
    return 0;
}
