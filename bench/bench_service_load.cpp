// Many clubs syncing at once against the club service, on SQLite and on PostgreSQL.
//
//   bench_service_load [path/to/tavrel-service] [rounds] [scenario,...] [threads,...]
//
// 50 clubs with 2 counters each, in three phases, all 100 counters at once in each:
//   sign-ins   every counter signs in (16 at a time: each costs a password hash);
//   pulls      every counter pulls its lists (tables, price lists, products, expenses,
//              members, games), one request after the other;
//   page pulls every counter pulls its six lists `rounds` times by pages, as a counter
//              told of a change does: the first page, then from the cursor it was given;
//   pushes     every counter pushes `rounds` times (default 10) a finished game and a
//              payment of 1 on its club's member, one request after the other; then the
//              same again while a burst of 100 sign-ins arrives from elsewhere;
// Scenarios:
//   sqlite           one service process on a SQLite file
//   postgresql       one service process on PostgreSQL
//   postgresql x2    two processes on one PostgreSQL database; a club's two counters talk
//                    to different processes, so their payments on one member meet there
// For each phase: requests, requests per second, median and 99th percentile latency, the
// processor time the service processes and the database server took (in cores, and per
// request: what the same load would need on a machine of its own); for
// the burst how many were answered and how; the service's peak memory; and at the end
// whether any write was lost (every club's balance and game count against what was sent).
// Naming scenarios (sqlite, postgresql, "postgresql x2") runs only those. Naming thread
// counts runs each scenario once for each, its service processes started with --threads N
// (default: the service's own default, one per core and at least 2).
// PostgreSQL runs on a throw-away server in a temporary folder; without PostgreSQL those
// scenarios are skipped. Bounded: at most 120 s per phase.

#include "PgCluster.h"
#include "ServiceBench.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>

#include <unistd.h>

using namespace servicebench;

namespace {

constexpr int kClubs = 50;
constexpr int kCountersPerClub = 2;
constexpr double kOpeningBalance = 100000;
constexpr qint64 kScenarioLimitMs = 120000;







// Sign-ins in flight at once, over all counters. Each costs an argon2id hash, and a
// service answers 503 to more than its 2 hashing threads and 32 waiting: counters of a
// club day do not all sign in within the same millisecond. Everything after the sign-in
// runs with all counters at once.
constexpr int kLoginsInFlight = 16;
int s_loginsInFlight = 0;
QList<std::function<void()>> s_loginQueue;

void queueLogin(std::function<void()> login)
{
    if (s_loginsInFlight < kLoginsInFlight) {
        ++s_loginsInFlight;
        login();
    } else {
        s_loginQueue.append(std::move(login));
    }
}

void loginDone()
{
    --s_loginsInFlight;
    if (!s_loginQueue.isEmpty())
        queueLogin(s_loginQueue.takeFirst());
}

// What one phase measured.
struct Phase
{
    QList<double> latencies; // ms
    int requests = 0;
    int failures = 0;
    int busy = 0; // answered 503 (password hashes queued up), tried again
    int limited = 0; // answered 429, tried again when told
    QElapsedTimer timer;
    double seconds = 0;
    double serviceCpu = 0; // processor seconds of the service processes
    double databaseCpu = 0; // of the PostgreSQL server (0 on SQLite: it is in the service)
};



// What the running scenario's processes have used so far: service, database.
std::function<std::pair<double, double>()> s_cpuNow = [] { return std::make_pair(0.0, 0.0); };


// One counter: its own connection, one request after the other.
class Counter : public QObject
{
public:
    Counter(const Club &club, const QString &base, int index, int rounds)
        : m_club(club)
        , m_link(base)
        , m_client(QStringLiteral("10.0.%1.%2").arg(index / 200).arg(index % 200 + 1).toLatin1())
        , m_rounds(rounds)
    {}

    void signIn(Phase *phase, std::function<void()> done)
    {
        m_phase = phase;
        m_done = std::move(done);
        queueLogin([this] { login(); });
    }
    void pullAll(Phase *phase, std::function<void()> done)
    {
        m_phase = phase;
        m_done = std::move(done);
        pull(0);
    }
    void pagePullAll(Phase *phase, std::function<void()> done)
    {
        m_phase = phase;
        m_done = std::move(done);
        pagePull(0);
    }
    void pushAll(Phase *phase, std::function<void()> done)
    {
        m_phase = phase;
        m_done = std::move(done);
        push(0);
    }

private:
    void call(const QByteArray &method, const QString &path, const QJsonObject &body,
              std::function<void(const Answer &)> next)
    {
        QElapsedTimer timer;
        timer.start();
        QList<QPair<QByteArray, QByteArray>> headers{{"X-Forwarded-For", m_client}};
        if (!m_token.isEmpty())
            headers.append({"Authorization", "Bearer " + m_token});
        Phase *phase = m_phase;
        m_link.request(method, path, method == "GET" ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact),
                       headers, [phase, timer, next = std::move(next)](const Answer &a) {
            phase->latencies.append(timer.nsecsElapsed() / 1e6);
            ++phase->requests;
            if (a.status == 503)
                ++phase->busy;
            else if (a.status == 429)
                ++phase->limited;
            else if (a.status < 200 || a.status > 299)
                ++phase->failures;
            next(a);
        });
    }

    void login()
    {
        call("POST", QStringLiteral("/api/login"),
             {{QStringLiteral("email"), m_club.email}, {QStringLiteral("password"), m_club.password}},
             [this](const Answer &a) {
                 if (a.status == 503 || a.status == 429) // as the program does: later
                     return QTimer::singleShot(qMax(250, a.retryAfter * 1000), this, [this] { login(); });
                 loginDone();
                 m_token = a.json.value(QStringLiteral("token")).toString().toLatin1();
                 m_done();
             });
    }

    void pull(int step)
    {
        static const QStringList paths{QStringLiteral("/api/tables"),     QStringLiteral("/api/pricelists"),
                                       QStringLiteral("/api/products"),   QStringLiteral("/api/allexpenses"),
                                       QStringLiteral("/api/allmembers"), QStringLiteral("/api/all")};
        if (step == paths.size())
            return m_done();
        call("GET", paths.at(step), {}, [this, step](const Answer &) { pull(step + 1); });
    }

    void pagePull(int step)
    {
        static const QStringList paths{QStringLiteral("/api/tables"),     QStringLiteral("/api/pricelists"),
                                       QStringLiteral("/api/products"),   QStringLiteral("/api/allexpenses"),
                                       QStringLiteral("/api/allmembers"), QStringLiteral("/api/all")};
        if (step == paths.size() * m_rounds)
            return m_done();
        const QString &path = paths.at(step % paths.size());
        const QString cursor = m_cursors.value(path);
        const QString query = cursor.isEmpty()
                                  ? QStringLiteral("?limit=500")
                                  : QStringLiteral("?since=") + QString::fromLatin1(QUrl::toPercentEncoding(cursor));
        call("GET", path + query, {}, [this, step, path](const Answer &a) {
            m_cursors.insert(path, a.json.value(QStringLiteral("next")).toString());
            pagePull(step + 1);
        });
    }

    void push(int round)
    {
        if (round == m_rounds)
            return m_done();
        const QJsonObject game{{QStringLiteral("start_time"), QStringLiteral("2026-12-15 18:00:00")},
                               {QStringLiteral("end_time"), QStringLiteral("2026-12-15 18:30:00")},
                               {QStringLiteral("game_total"), 300},
                               {QStringLiteral("game_type"), QStringLiteral("Century")},
                               {QStringLiteral("status"), QStringLiteral("paid")},
                               {QStringLiteral("payment_mode"), QStringLiteral("cash")}};
        call("POST", QStringLiteral("/api/gameend/%1").arg(m_club.tableId), game, [this, round](const Answer &) {
            call("POST", QStringLiteral("/api/paymentmem/%1").arg(m_club.memberId), {{QStringLiteral("amount"), 1}},
                 [this, round](const Answer &) { push(round + 1); });
        });
    }

    Club m_club;
    HttpLink m_link;
    QByteArray m_client;
    int m_rounds;
    Phase *m_phase = nullptr;
    std::function<void()> m_done;
    QByteArray m_token;
    QHash<QString, QString> m_cursors; // list path -> cursor of its last page
};




QString phaseLine(const QString &name, const Phase &phase)
{
    const auto cores = [&phase](double cpu) {
        return QStringLiteral("%1 cores (%2 ms a request)")
            .arg(phase.seconds > 0 ? cpu / phase.seconds : 0, 0, 'f', 2)
            .arg(phase.requests > 0 ? 1000 * cpu / phase.requests : 0, 0, 'f', 2);
    };
    const QString cpu = QStringLiteral("\n    processor: service %1%2")
                            .arg(cores(phase.serviceCpu), phase.databaseCpu > 0
                                                              ? QStringLiteral(", database ") + cores(phase.databaseCpu)
                                                              : QString());
    return QStringLiteral("  %1: %2 requests (%3 failed, %4 answered 503, %5 answered 429, tried again) in %6 s, "
                          "%7 requests/s, latency p50 %8 ms, p99 %9 ms")
               .arg(name)
               .arg(phase.requests)
               .arg(phase.failures)
               .arg(phase.busy)
               .arg(phase.limited)
               .arg(phase.seconds, 0, 'f', 2)
               .arg(phase.seconds > 0 ? phase.requests / phase.seconds : 0, 0, 'f', 0)
               .arg(percentile(phase.latencies, 0.5), 0, 'f', 1)
               .arg(percentile(phase.latencies, 0.99), 0, 'f', 1)
           + cpu;
}

// Runs `step` on every counter at once and waits until all are done (or the time limit).
bool runPhase(std::vector<std::unique_ptr<Counter>> &counters, Phase &phase,
              const std::function<void(Counter &, Phase *, std::function<void()>)> &step,
              const std::function<void()> &alongside = {})
{
    int running = int(counters.size());
    QEventLoop loop;
    const auto [serviceBefore, databaseBefore] = s_cpuNow();
    phase.timer.start();
    for (auto &counter : counters)
        step(*counter, &phase, [&] {
            if (--running == 0)
                loop.quit();
        });
    if (alongside)
        alongside();
    QTimer::singleShot(kScenarioLimitMs, &loop, &QEventLoop::quit);
    if (running > 0)
        loop.exec();
    phase.seconds = phase.timer.nsecsElapsed() / 1e9;
    const auto [serviceAfter, databaseAfter] = s_cpuNow();
    phase.serviceCpu = serviceAfter - serviceBefore;
    phase.databaseCpu = databaseAfter - databaseBefore;
    return running == 0;
}

// `databasePid`: the PostgreSQL server's, 0 on SQLite.
void scenario(const QString &name, const QStringList &dbArgs, int processes, int rounds, qint64 databasePid = 0)
{
    QTemporaryDir dir;
    Services started = startServices(processes, dbArgs);
    if (!started.started)
        return;
    std::vector<std::unique_ptr<Service>> &services = started.list;
    const QList<Club> clubs = makeClubs(dir.path(), dbArgs, services.front()->base(), kClubs, kOpeningBalance);
    s_cpuNow = [&services, databasePid] {
        double service = 0;
        for (const auto &s : services)
            service += cpuSeconds(s->pid());
        return std::make_pair(service, databasePid > 0 ? treeCpuSeconds(databasePid) : 0.0);
    };
    const auto forget = qScopeGuard([] { s_cpuNow = [] { return std::make_pair(0.0, 0.0); }; });

    std::vector<std::unique_ptr<Counter>> counters;
    for (int i = 0; i < kClubs * kCountersPerClub; ++i)
        counters.push_back(
            std::make_unique<Counter>(clubs.at(i / kCountersPerClub), services.at(i % processes)->base(), i, rounds));
    Phase signIns, pulls, pagePulls, pushes, pushesInBurst;
    bool complete = runPhase(counters, signIns, [](Counter &c, Phase *p, auto done) { c.signIn(p, done); });
    complete = complete && runPhase(counters, pulls, [](Counter &c, Phase *p, auto done) { c.pullAll(p, done); });
    complete = complete
               && runPhase(counters, pagePulls, [](Counter &c, Phase *p, auto done) { c.pagePullAll(p, done); });

    // A burst of sign-ins from elsewhere while the counters push: it must not hold them up.
    QNetworkAccessManager burstNam;
    int burstOk = 0, burstBusy = 0, burstOther = 0;
    QElapsedTimer burstTimer;
    double burstSeconds = 0; // until the last answer of the burst
    const auto burst = [&] {
        burstTimer.start();
        for (int i = 0; i < 100; ++i) {
            const Club &club = clubs.at(i % clubs.size());
            QNetworkReply *reply = send(
                burstNam, "POST", services.at(i % processes)->base() + QStringLiteral("/api/login"),
                {{QStringLiteral("email"), club.email}, {QStringLiteral("password"), club.password}}, {},
                QStringLiteral("10.2.%1.%2").arg(i / 200).arg(i % 200 + 1).toLatin1());
            QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
                const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                (status == 200 ? burstOk : status == 503 ? burstBusy : burstOther)++;
                burstSeconds = burstTimer.nsecsElapsed() / 1e9;
                reply->deleteLater();
            });
        }
    };
    complete = complete && runPhase(counters, pushes, [](Counter &c, Phase *p, auto done) { c.pushAll(p, done); });
    complete = complete
               && runPhase(
                   counters, pushesInBurst, [](Counter &c, Phase *p, auto done) { c.pushAll(p, done); }, burst);
    // Waits without spinning (processEvents with a time ignores WaitForMoreEvents): a client
    // busy on a core would take it from the hashing that the burst still waits for.
    QElapsedTimer burstWait;
    burstWait.start();
    while (burstOk + burstBusy + burstOther < 100 && burstWait.elapsed() < kScenarioLimitMs) {
        QEventLoop pause;
        QTimer::singleShot(50, &pause, &QEventLoop::quit);
        pause.exec();
    }
    double memory = 0;
    for (const auto &service : services)
        memory = qMax(memory, peakMemoryMiB(service->pid()));

    // Nothing lost: every club's games and balance are what its two counters sent.
    int lost = 0;
    QNetworkAccessManager nam;
    const QString base = services.front()->base();
    for (const Club &club : clubs) {
        const QByteArray &token = club.token;
        const int games = wait(send(nam, "GET", base + QStringLiteral("/api/all"), {}, token, "10.1.0.2"))
                              .json.value(QStringLiteral("data"))
                              .toArray()
                              .size();
        const double balance = wait(send(nam, "GET", base + QStringLiteral("/api/singlemember/%1").arg(club.memberId),
                                         {}, token, "10.1.0.2"))
                                   .json.value(QStringLiteral("data"))
                                   .toObject()
                                   .value(QStringLiteral("current_balance"))
                                   .toDouble();
        if (games != 2 * kCountersPerClub * rounds || balance != kOpeningBalance - 2 * kCountersPerClub * rounds)
            ++lost;
    }
    print(QStringLiteral("%1:%2").arg(name, complete ? QString() : QStringLiteral(" (stopped at the time limit)")));
    print(phaseLine(QStringLiteral("sign-ins"), signIns));
    print(phaseLine(QStringLiteral("pulls"), pulls));
    print(phaseLine(QStringLiteral("page pulls"), pagePulls));
    print(phaseLine(QStringLiteral("pushes"), pushes));
    print(phaseLine(QStringLiteral("pushes during a burst of sign-ins"), pushesInBurst));
    print(QStringLiteral("  the burst of 100 sign-ins: %1 signed in, %2 answered 503, %3 other, the last after %4 s")
              .arg(burstOk)
              .arg(burstBusy)
              .arg(burstOther)
              .arg(burstSeconds, 0, 'f', 1));
    print(QStringLiteral("  peak service memory %1 MiB; clubs with a lost write: %2 of %3")
              .arg(memory, 0, 'f', 0)
              .arg(lost)
              .arg(kClubs));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    serviceBinary() = args.size() > 1 ? args.at(1)
                               : QCoreApplication::applicationDirPath() + QStringLiteral("/../server/tavrel-service");
    const int rounds = args.size() > 2 ? args.at(2).toInt() : 10;
    const QStringList only = args.size() > 3 && !args.at(3).isEmpty() ? args.at(3).split(QLatin1Char(','))
                                                                       : QStringList();
    const auto wanted = [&only](const QString &name) { return only.isEmpty() || only.contains(name); };
    QList<int> threadCounts;
    if (args.size() > 4)
        for (const QString &count : args.at(4).split(QLatin1Char(','), Qt::SkipEmptyParts))
            threadCounts << count.toInt();
    if (threadCounts.isEmpty())
        threadCounts << 0;
    print(QStringLiteral("%1 clubs x %2 counters, %3 rounds of a game and a payment each")
              .arg(kClubs)
              .arg(kCountersPerClub)
              .arg(rounds));

    if (wanted(QStringLiteral("sqlite"))) {
        // A new file for each run.
        int file = 0;
        for (const int threads : std::as_const(threadCounts)) {
            QTemporaryDir sqliteDir;
            const QStringList db{QStringLiteral("--db"),
                                 sqliteDir.filePath(QStringLiteral("service%1.db").arg(++file))};
            scenario(threads > 0 ? QStringLiteral("sqlite, --threads %1").arg(threads) : QStringLiteral("sqlite"),
                     db + (threads > 0 ? QStringList{QStringLiteral("--threads"), QString::number(threads)}
                                       : QStringList()),
                     1, rounds);
        }
    }
    if (!wanted(QStringLiteral("postgresql")) && !wanted(QStringLiteral("postgresql x2")))
        return 0;

    QString why;
    PgCluster *cluster = PgCluster::shared(&why);
    if (!cluster) {
        print(QStringLiteral("postgresql: skipped (%1)").arg(why));
        return 0;
    }
    // A new database for each run.
    const auto each = [&](const QString &name, int processes) {
        for (const int threads : std::as_const(threadCounts))
            scenario(threads > 0 ? QStringLiteral("%1, --threads %2").arg(name).arg(threads) : name,
                     QStringList{QStringLiteral("--db"), cluster->tcpUrl(cluster->createDatabase())}
                         + (threads > 0 ? QStringList{QStringLiteral("--threads"), QString::number(threads)}
                                        : QStringList()),
                     processes, rounds, cluster->serverPid());
    };
    if (wanted(QStringLiteral("postgresql")))
        each(QStringLiteral("postgresql"), 1);
    if (wanted(QStringLiteral("postgresql x2")))
        each(QStringLiteral("postgresql x2"), 2);
    return 0;
}
