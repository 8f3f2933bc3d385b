// How soon a club's other counter has a change, told over the live channel.
//
//   bench_live [path/to/tavrel-service] [seconds] [scenario,...]
//
// 50 clubs with 2 counters each. Every counter holds the live channel open and, every two
// seconds (each at its own offset), renames its club's table; told that "tables" changed,
// the other counter pulls that list's page from its cursor, as the program does. Measured:
// from sending a write to the other counter holding it (announcement to pulled, the figure a
// counter's staff see), from sending it to the word on the other's channel, the channels
// and connections held, the service's processor time and peak memory, and whether every
// write reached the other counter. Announcements that arrive while a pull runs are folded
// into one more pull after it.
// Scenarios: sqlite (one process), "postgresql x2" (two processes on one PostgreSQL
// database; a club's two counters talk to different processes, so each word crosses
// from one process to the other through the database).

#include "PgCluster.h"
#include "ServiceBench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QSet>
#include <QJsonArray>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>

#include <memory>
#include <vector>

using namespace servicebench;

namespace {

constexpr int kClubs = 50;
constexpr int kCountersPerClub = 2;
constexpr int kWriteEveryMs = 2000;

QElapsedTimer s_clock; // one clock for every counter: they are all in this process

struct Figures
{
    QList<double> pulled; // ms from sending a write to the other counter holding it
    QList<double> told; // ms from sending a write to the word on the other's channel
    QList<double> writes; // ms a write took
    int written = 0;
    int failedWrites = 0;
    int seen = 0; // writes the other counter pulled
    int pulls = 0;
    int channels = 0; // opened
};

class Counter : public QObject
{
public:
    Counter(const Club &club, const QString &base, int index, Figures *figures)
        : m_club(club)
        , m_base(base)
        , m_writer(base)
        , m_reader(base)
        , m_index(index)
        , m_figures(figures)
        , m_client(QStringLiteral("10.0.%1.%2").arg(index / 200).arg(index % 200 + 1).toLatin1())
    {
        connect(&m_channel, &QWebSocket::connected, this, [this] { ++m_figures->channels; });
        connect(&m_channel, &QWebSocket::textMessageReceived, this, &Counter::heard);
    }

    void setPeer(Counter *peer) { m_peer = peer; }

    void open()
    {
        QUrl url(m_base + QStringLiteral("/api/live"));
        url.setScheme(QStringLiteral("ws"));
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer " + m_club.token);
        m_channel.open(request);
        // The first page: where this counter's cursor starts.
        pull();
    }

    void startWriting(int seconds)
    {
        m_until = s_clock.elapsed() + qint64(seconds) * 1000;
        QTimer::singleShot(QRandomGenerator::global()->bounded(kWriteEveryMs), this, &Counter::write);
    }

    bool isOpen() const { return m_channel.state() == QAbstractSocket::ConnectedState; }
    int pending() const { return int(m_sent.size()); }
    void close() { m_channel.close(); }

    // Sent by the peer, by name: when it was sent and when its answer came.
    QHash<QString, std::pair<qint64, qint64>> m_sent;

private:
    QList<QPair<QByteArray, QByteArray>> headers() const
    {
        return {{"Authorization", "Bearer " + m_club.token}, {"X-Forwarded-For", m_client}};
    }

    void write()
    {
        if (s_clock.elapsed() >= m_until)
            return;
        const QString name = QStringLiteral("T %1-%2").arg(m_index).arg(++m_writes);
        const qint64 sent = s_clock.elapsed();
        m_peer->m_sent.insert(name, {sent, -1});
        ++m_figures->written;
        m_writer.request("PUT", QStringLiteral("/api/tables/%1").arg(m_club.tableId),
                         QJsonDocument(QJsonObject{{QStringLiteral("table_name"), name}}).toJson(QJsonDocument::Compact),
                         headers(), [this, name, sent](const Answer &a) {
                             const qint64 now = s_clock.elapsed();
                             if (a.status != 200) {
                                 ++m_figures->failedWrites;
                                 m_peer->m_sent.remove(name);
                             } else {
                                 m_figures->writes << double(now - sent);
                                 auto it = m_peer->m_sent.find(name);
                                 if (it != m_peer->m_sent.end())
                                     it->second = now;
                             }
                             QTimer::singleShot(kWriteEveryMs, this, &Counter::write);
                         });
    }

    void heard(const QString &text)
    {
        const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
        if (m.value(QStringLiteral("type")).toString() != QLatin1String("changed")
            || m.value(QStringLiteral("store")).toString() != QLatin1String("tables"))
            return;
        const qint64 now = s_clock.elapsed();
        // The word is for the oldest write of the peer not yet told.
        auto oldest = m_sent.end();
        for (auto it = m_sent.begin(); it != m_sent.end(); ++it)
            if (!m_told.contains(it.key()) && (oldest == m_sent.end() || it->first < oldest->first))
                oldest = it;
        if (oldest != m_sent.end()) {
            m_told.insert(oldest.key());
            m_figures->told << double(now - oldest->first);
        }
        pull();
    }

    void pull()
    {
        if (m_pulling) {
            m_again = true; // folded into one more pull after this one
            return;
        }
        m_pulling = true;
        ++m_figures->pulls;
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("limit"), QStringLiteral("500"));
        if (!m_cursor.isEmpty())
            query.addQueryItem(QStringLiteral("since"), m_cursor);
        m_reader.request("GET", QStringLiteral("/api/tables?") + query.toString(QUrl::FullyEncoded), {}, headers(),
                         [this](const Answer &a) {
                             const qint64 now = s_clock.elapsed();
                             if (a.status == 200) {
                                 m_cursor = a.json.value(QStringLiteral("next")).toString();
                                 for (const QJsonValue &v : a.json.value(QStringLiteral("data")).toArray()) {
                                     const QString name = v.toObject().value(QStringLiteral("table_name")).toString();
                                     const auto it = m_sent.find(name);
                                     if (it == m_sent.end())
                                         continue;
                                     m_figures->pulled << double(now - it->first);
                                     ++m_figures->seen;
                                     m_told.remove(name);
                                     m_sent.erase(it);
                                 }
                                 // A rename seen here makes the ones before it stale: they were
                                 // overwritten before this counter could pull them.
                             }
                             m_pulling = false;
                             if (std::exchange(m_again, false))
                                 pull();
                         });
    }

    Club m_club;
    QString m_base;
    HttpLink m_writer;
    HttpLink m_reader;
    QWebSocket m_channel;
    int m_index;
    Figures *m_figures;
    QByteArray m_client;
    Counter *m_peer = nullptr;
    qint64 m_until = 0;
    int m_writes = 0;
    bool m_pulling = false;
    bool m_again = false;
    QString m_cursor;
    QSet<QString> m_told;
};

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void scenario(const QString &name, const QStringList &dbArgs, int processes, int seconds, qint64 databasePid = 0)
{
    QTemporaryDir dir;
    Services started = startServices(processes, dbArgs);
    if (!started.started)
        return;
    std::vector<std::unique_ptr<Service>> &services = started.list;
    const QList<Club> clubs = makeClubs(dir.path(), dbArgs, services.front()->base(), kClubs, 0);
    Figures figures;
    std::vector<std::unique_ptr<Counter>> counters;
    for (int i = 0; i < kClubs * kCountersPerClub; ++i)
        counters.push_back(std::make_unique<Counter>(clubs.at(i / kCountersPerClub),
                                                     services.at(i % processes)->base(), i, &figures));
    for (int i = 0; i < int(counters.size()); i += 2) {
        counters[i]->setPeer(counters[i + 1].get());
        counters[i + 1]->setPeer(counters[i].get());
    }
    for (auto &counter : counters)
        counter->open();
    QElapsedTimer opening;
    opening.start();
    while (opening.elapsed() < 10000
           && !std::all_of(counters.begin(), counters.end(), [](const auto &c) { return c->isOpen(); }))
        pause(50);
    const double cpuBefore = [&] {
        double total = 0;
        for (const auto &s : services)
            total += cpuSeconds(s->pid());
        return total;
    }();
    const double dbBefore = databasePid > 0 ? treeCpuSeconds(databasePid) : 0;
    for (auto &counter : counters)
        counter->startWriting(seconds);
    pause(seconds * 1000 + 3000); // the last writes, their words and pulls
    double cpu = -cpuBefore;
    double memory = 0;
    for (const auto &s : services) {
        cpu += cpuSeconds(s->pid());
        memory = qMax(memory, peakMemoryMiB(s->pid()));
    }
    const double dbCpu = databasePid > 0 ? treeCpuSeconds(databasePid) - dbBefore : 0;
    // A rename overwritten before the peer pulled it is not lost: the peer holds a newer one.
    int unseen = 0;
    for (const auto &counter : counters)
        unseen += counter->pending();
    for (auto &counter : counters)
        counter->close();

    print(QStringLiteral("%1: %2 counters, %3 channels opened, %4 s of writes").arg(name).arg(counters.size())
              .arg(figures.channels).arg(seconds));
    print(QStringLiteral("  writes: %1 (%2 failed), p50 %3 ms, p95 %4 ms")
              .arg(figures.written)
              .arg(figures.failedWrites)
              .arg(percentile(figures.writes, 0.5), 0, 'f', 1)
              .arg(percentile(figures.writes, 0.95), 0, 'f', 1));
    print(QStringLiteral("  write sent to the word on the other's channel: p50 %1 ms, p95 %2 ms, max %3 ms (%4 words)")
              .arg(percentile(figures.told, 0.5), 0, 'f', 1)
              .arg(percentile(figures.told, 0.95), 0, 'f', 1)
              .arg(percentile(figures.told, 1.0), 0, 'f', 1)
              .arg(figures.told.size()));
    print(QStringLiteral("  write sent to pulled by the other counter: p50 %1 ms, p95 %2 ms, max %3 ms; "
                         "%4 of %5 writes pulled, %6 overwritten before a pull, %7 pulls")
              .arg(percentile(figures.pulled, 0.5), 0, 'f', 1)
              .arg(percentile(figures.pulled, 0.95), 0, 'f', 1)
              .arg(percentile(figures.pulled, 1.0), 0, 'f', 1)
              .arg(figures.seen)
              .arg(figures.written - figures.failedWrites)
              .arg(unseen)
              .arg(figures.pulls));
    print(QStringLiteral("  service: %1 processor seconds (%2 cores)%3, peak memory %4 MiB")
              .arg(cpu, 0, 'f', 1)
              .arg(cpu / seconds, 0, 'f', 2)
              .arg(databasePid > 0 ? QStringLiteral(", database %1 s").arg(dbCpu, 0, 'f', 1) : QString())
              .arg(memory, 0, 'f', 0));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    s_clock.start();
    const QStringList args = app.arguments();
    serviceBinary() = args.size() > 1 ? args.at(1)
                                      : QCoreApplication::applicationDirPath() + QStringLiteral("/../server/tavrel-service");
    const int seconds = args.size() > 2 ? qMax(1, args.at(2).toInt()) : 20;
    const QStringList only = args.size() > 3 && !args.at(3).isEmpty() ? args.at(3).split(QLatin1Char(','))
                                                                       : QStringList();
    const auto wanted = [&only](const QString &name) { return only.isEmpty() || only.contains(name); };
    if (wanted(QStringLiteral("sqlite"))) {
        QTemporaryDir sqliteDir;
        scenario(QStringLiteral("sqlite"), {QStringLiteral("--db"), sqliteDir.filePath(QStringLiteral("service.db"))},
                 1, seconds);
    }
    if (!wanted(QStringLiteral("postgresql x2")))
        return 0;
    QString why;
    PgCluster *cluster = PgCluster::shared(&why);
    if (!cluster) {
        print(QStringLiteral("postgresql x2: skipped (%1)").arg(why));
        return 0;
    }
    scenario(QStringLiteral("postgresql x2"), {QStringLiteral("--db"), cluster->tcpUrl(cluster->createDatabase())}, 2,
             seconds, cluster->serverPid());
    return 0;
}
