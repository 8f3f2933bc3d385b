#pragma once

// What the benchmarks that drive a tavrel-service share: starting service processes, one
// kept-alive HTTP link per counter, the clubs they work on, and the figures of processes.

#include <QByteArray>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QUrl>

#include <csignal>
#include <functional>
#include <memory>
#include <vector>

#include <signal.h>

class QNetworkAccessManager;
class QNetworkReply;

namespace servicebench {

struct Answer
{
    int status = 0;
    QJsonObject json;
    int retryAfter = 0;
};

struct Club
{
    QString email;
    QString password;
    qint64 tableId = 0;
    qint64 memberId = 0;
    QByteArray token; // the setup's own sign-in, used again for the final check
};

// Writes a line to standard output at once.
void print(const QString &line);
// The tavrel-service binary the benchmarks start.
QString &serviceBinary();

QNetworkReply *send(QNetworkAccessManager &nam, const QByteArray &method, const QString &url, const QJsonObject &body,
                    const QByteArray &token, const QByteArray &client);
// Waits for the reply (at most a minute) and reads it.
Answer wait(QNetworkReply *reply);

// Processor seconds a process has used, all its threads (0 when it is gone).
double cpuSeconds(qint64 pid);
// The same for a process and its children (a PostgreSQL server and its backends).
double treeCpuSeconds(qint64 parent);
// The peak resident memory of a process, in MiB (0 when unknown).
double peakMemoryMiB(qint64 pid);
double percentile(QList<double> sorted, double q);

// Makes `count` clubs through the command line (on the scenario's database), each with a
// table and a member owing `openingBalance`, each signed in once (Club::token).
QList<Club> makeClubs(const QString &dataDir, const QStringList &dbArgs, const QString &base, int count,
                      double openingBalance);

// A started service process; stopped with the object.
class Service
{
public:
    Service(const QString &dataDir, const QStringList &extra)
    {
        m_process.setProgram(serviceBinary());
        m_process.setArguments(QStringList{QStringLiteral("--data-dir"), dataDir, QStringLiteral("--port"),
                                           QStringLiteral("0"), QStringLiteral("--trusted-proxy"),
                                           QStringLiteral("127.0.0.1")}
                               + extra);
        // One line per request would be most of the work.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tavrel.http.info=false"));
        m_process.setProcessEnvironment(env);
        m_process.start();
        m_process.waitForStarted(10000);
        static const QRegularExpression listening(QStringLiteral("Listening on (http://\\S+)"));
        QString output;
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000 && m_process.state() == QProcess::Running && m_base.isEmpty()) {
            m_process.waitForReadyRead(200);
            output += QString::fromUtf8(m_process.readAllStandardOutput());
            m_base = listening.match(output).captured(1);
        }
        if (m_base.isEmpty())
            print(QStringLiteral("service did not start: ") + output
                  + QString::fromUtf8(m_process.readAllStandardError()));
    }
    ~Service()
    {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(10000))
            m_process.kill();
    }
    QString base() const { return m_base; }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QString m_base;
};

// One kept-alive HTTP/1.1 connection, one request at a time. A QNetworkAccessManager per
// counter runs a thread of its own and costs the load more than the service spends on a
// request: on two cores the figures would be the load's, not the service's.
class HttpLink : public QObject
{
public:
    explicit HttpLink(const QString &base)
        : m_url(base)
    {
        connect(&m_socket, &QTcpSocket::readyRead, this, &HttpLink::read);
        connect(&m_socket, &QTcpSocket::disconnected, this, [this] { fail(); });
        connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] {
            if (m_socket.state() != QAbstractSocket::ConnectedState)
                fail();
        });
    }

    void request(const QByteArray &method, const QString &path, const QByteArray &body,
                 const QList<QPair<QByteArray, QByteArray>> &headers, std::function<void(const Answer &)> done)
    {
        m_done = std::move(done);
        m_in.clear();
        QByteArray out = method + ' ' + path.toUtf8() + " HTTP/1.1\r\nHost: " + m_url.host().toLatin1() + ':'
                         + QByteArray::number(m_url.port()) + "\r\nContent-Type: application/json\r\n";
        for (const auto &h : headers)
            out += h.first + ": " + h.second + "\r\n";
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        if (m_socket.state() == QAbstractSocket::UnconnectedState)
            m_socket.connectToHost(m_url.host(), quint16(m_url.port()));
        m_socket.write(out); // kept until connected
    }

private:
    void read()
    {
        m_in += m_socket.readAll();
        const qsizetype headEnd = m_in.indexOf("\r\n\r\n");
        if (headEnd < 0 || !m_done)
            return;
        const QList<QByteArray> lines = m_in.left(headEnd).split('\n');
        qint64 length = 0;
        bool close = false;
        Answer a;
        a.status = lines.first().split(' ').value(1).toInt();
        for (const QByteArray &line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length")
                length = value.toLongLong();
            else if (name == "retry-after")
                a.retryAfter = value.toInt();
            else if (name == "connection")
                close = value.toLower() == "close";
        }
        if (m_in.size() < headEnd + 4 + length)
            return;
        a.json = QJsonDocument::fromJson(m_in.mid(headEnd + 4, length)).object();
        m_in.clear();
        finish(a, close);
    }
    void fail()
    {
        if (m_done)
            finish(Answer{}, true);
    }
    // Taken first: closing the socket reports its end, which finds nothing left to answer.
    void finish(const Answer &a, bool close)
    {
        const auto done = std::move(m_done);
        m_done = nullptr;
        if (close)
            m_socket.abort();
        done(a);
    }

    QUrl m_url;
    QTcpSocket m_socket;
    QByteArray m_in;
    std::function<void(const Answer &)> m_done;
};

// Service processes on one database, each with its own folder (outbox, logos; SQLite's file
// is named by --db). Stopped before their folders go.
struct Services
{
    std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    std::vector<std::unique_ptr<Service>> list;
    bool started = false; // every one said where it listens
};
Services startServices(int processes, const QStringList &dbArgs);

} // namespace servicebench
