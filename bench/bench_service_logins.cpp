// How long a signed-in request waits while wrong sign-ins arrive in bulk.
//
//   bench_service_logins [path/to/tavrel-service]
//
// Starts the given service (default: the one built beside this benchmark) on a free port with
// the demo club, signs in, then sends 40 wrong sign-ins, 20 at a time, each on a connection of
// its own, while one signed-in client asks for GET /api/tables back to back. Prints that
// request's latency (median, 95th percentile, largest) before and during the attack, how long
// the 40 sign-ins took and how they were answered. Scenarios:
//   one account    every wrong password is for the demo club's address
//   many accounts  40 unknown addresses; with a service that trusts a proxy, each from its
//                  own forwarded client address, so no attempt limit applies and every one
//                  costs a full hash (the worker pool alone keeps the loop free)
// Figures only: nothing here passes or fails.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Collects request times in milliseconds, in arrival order. text() sorts a copy, so it can be
// called on a const object and the samples keep their order.
struct Figures
{
    QList<double> ms;
    QString text() const
    {
        if (ms.isEmpty())
            return QStringLiteral("no samples");
        QList<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        // Picks the sample at index q * n, cut to a whole number, with no averaging between
        // neighbours. With 50 samples the median is index 25 and p95 is index 47 (47.5 cut). The
        // cap at n - 1 keeps the index inside the list.
        const auto at = [&sorted](double q) {
            return sorted.at(qMin<qsizetype>(sorted.size() - 1, qsizetype(q * sorted.size())));
        };
        return QStringLiteral("n=%1 median %2 ms, p95 %3 ms, max %4 ms")
            .arg(sorted.size())
            .arg(at(0.5), 0, 'f', 1)
            .arg(at(0.95), 0, 'f', 1)
            .arg(sorted.last(), 0, 'f', 1);
    }
};

void print(const QString &line)
{
    // fputs rather than printf, so a percent sign in the line is printed as it stands. The flush
    // makes each line appear at once even when stdout is a pipe.
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// One sign-in on a connection of its own (a browser-less attacker opens as many as it likes).
class WrongLogin : public QObject
{
    Q_OBJECT
public:
    // Builds the whole HTTP request by hand, then starts connecting. The rest happens in the
    // socket's signals, so an event loop must run for the sign-in to progress.
    WrongLogin(quint16 port, const QString &email, const QString &forwardedFor, QObject *parent)
        : QObject(parent)
    {
        const QByteArray body = QJsonDocument(
                                    QJsonObject{{QStringLiteral("email"), email},
                                                {QStringLiteral("password"), QStringLiteral("wrong-password-guess")}})
                                    .toJson(QJsonDocument::Compact);
        // Content-Length is the byte count of the serialised body, so the body has to be built
        // first.
        QByteArray request = "POST /api/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                             "Connection: close\r\nContent-Length: "
                             + QByteArray::number(body.size()) + "\r\n";
        if (!forwardedFor.isEmpty())
            request += "X-Forwarded-For: " + forwardedFor.toLatin1() + "\r\n";
        request += "\r\n" + body;
        // The request is captured by value because the constructor has returned, and its local is
        // gone, by the time the connection is up.
        connect(&m_socket, &QTcpSocket::connected, this, [this, request] { m_socket.write(request); });
        // Done at the end of the answer: a service that ignores "Connection: close" keeps the
        // connection open.
        connect(&m_socket, &QTcpSocket::readyRead, this, [this] {
            m_answer += m_socket.readAll();
            // Until the blank line after the headers has arrived, end is -1, the header text is
            // empty and no length matches, so the handler waits for more data. With the blank line
            // at offset 100 and a length of 20, the answer is complete at 124 bytes.
            const qsizetype end = m_answer.indexOf("\r\n\r\n");
            const QRegularExpressionMatch length = QRegularExpression(QStringLiteral("(?i)content-length: *(\\d+)"))
                                                       .match(
                                                           QString::fromLatin1(m_answer.left(qMax<qsizetype>(0, end))));
            if (end >= 0 && length.hasMatch() && m_answer.size() >= end + 4 + length.captured(1).toLongLong()) {
                // done() goes before abort(), which throws away unread data and may raise
                // disconnected. By then the result has already been reported.
                done();
                m_socket.abort();
            }
        });
        // These two cover a connection that closes or fails before a full answer, so that it still
        // counts as finished and attack() does not wait for it forever.
        connect(&m_socket, &QTcpSocket::disconnected, this, [this] { done(); });
        connect(&m_socket, &QTcpSocket::errorOccurred, this, [this] { done(); });
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    }
    // Reads the three digits after "HTTP/1.1 ", which is nine characters long. Gives 0 when too
    // little arrived to hold a status, such as after a refused connection.
    int status() const { return m_answer.size() > 12 ? m_answer.mid(9, 3).toInt() : 0; }

signals:
    void finished();

private:
    // Several signals can lead here for one connection. The flag lets only the first through, so
    // finished() is emitted once and the count in attack() stays exact.
    void done()
    {
        if (m_done)
            return;
        m_done = true;
        m_answer += m_socket.readAll();
        emit finished();
    }
    QTcpSocket m_socket;
    QByteArray m_answer;
    bool m_done = false;
};

// Owns one running service with its data folder, port and session token. start() must have
// returned true before idle() or attack() is called, as both use the port and token it sets.
class Bench
{
public:
    explicit Bench(QString binary)
        : m_binary(std::move(binary))
    {}

    bool start()
    {
        // Asks the service for its help text to learn whether it knows the option, so that a build
        // without it is not started with an unknown argument.
        QProcess help;
        help.start(m_binary, {QStringLiteral("--help")});
        help.waitForFinished(10000);
        m_trustsProxies = help.readAllStandardOutput().contains("--trusted-proxy");

        QStringList args{QStringLiteral("--data-dir"),
                         m_dir.path(),
                         QStringLiteral("--port"),
                         QStringLiteral("0"),
                         QStringLiteral("--demo-club"),
                         QStringLiteral("--demo-password-file"),
                         m_dir.filePath(QStringLiteral("pw"))};
        if (m_trustsProxies)
            args << QStringLiteral("--trusted-proxy") << QStringLiteral("127.0.0.1");
        m_process.start(m_binary, args);
        m_process.waitForStarted(10000);
        QElapsedTimer t;
        t.start();
        QString out;
        static const QRegularExpression listening(QStringLiteral("Listening on http://127\\.0\\.0\\.1:(\\d+)"));
        // Port 0 lets the system choose, so the real port is read from the service's output. The
        // wait is cut into 200 ms steps to notice an early exit or the 60 second limit.
        while (t.elapsed() < 60000 && m_process.state() == QProcess::Running) {
            m_process.waitForReadyRead(200);
            out += QString::fromUtf8(m_process.readAllStandardOutput());
            const auto m = listening.match(out);
            if (m.hasMatch()) {
                m_port = m.captured(1).toUShort();
                break;
            }
        }
        // Opened once with no retry, so the service must have written the password by the time it
        // announces its port.
        QFile pw(m_dir.filePath(QStringLiteral("pw")));
        if (m_port == 0 || !pw.open(QIODevice::ReadOnly)) {
            print(QStringLiteral("no port or password file; the service said: %1 %2")
                      .arg(out, QString::fromUtf8(m_process.readAllStandardError())));
            return false;
        }
        m_password = QString::fromUtf8(pw.readAll()).trimmed();
        const QJsonObject login = post(
            QStringLiteral("/api/login"),
            {{QStringLiteral("email"), QStringLiteral("demo@tavrel.test")}, {QStringLiteral("password"), m_password}});
        // A refused sign-in or an unreadable reply leaves the token empty, and that is what makes
        // start() fail.
        m_token = login.value(QStringLiteral("token")).toString().toLatin1();
        return !m_token.isEmpty();
    }

    ~Bench()
    {
        // Runs before the members are destroyed, so the service is asked to stop while its data
        // folder still exists.
        m_process.terminate();
        m_process.waitForFinished(10000);
    }

    bool trustsProxies() const { return m_trustsProxies; }

    // Latency of back-to-back GET /api/tables while `running` says so.
    double tablesOnce()
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/api/tables").arg(m_port)));
        request.setRawHeader("Authorization", "Bearer " + m_token);
        QElapsedTimer t;
        t.start();
        QNetworkReply *reply = m_nam.get(request);
        // Waits in a nested event loop rather than blocking. The sockets of the pending wrong
        // sign-ins are served by this same loop, which lets them proceed during the measurement.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const double ms = t.nsecsElapsed() / 1e6;
        reply->deleteLater();
        return ms;
    }

    Figures idle(int n)
    {
        Figures f;
        for (int i = 0; i < n; ++i)
            f.ms.append(tablesOnce());
        return f;
    }

    void attack(const QString &name, bool manyAccounts)
    {
        Figures during;
        QMap<int, int> statuses;
        QElapsedTimer total;
        total.start();
        int sent = 0;
        int finished = 0;
        const int waves = 2;
        const int perWave = 20;
        // Parent of every WrongLogin, so they live until attack() returns and none is deleted
        // inside its own signal handler.
        QObject owner;
        const auto wave = [&] {
            // sent keeps counting across waves, so the second wave continues at 20 and no address
            // repeats.
            for (int i = 0; i < perWave; ++i, ++sent) {
                const QString email = manyAccounts ? QStringLiteral("nobody%1@club.pk").arg(sent)
                                                   : QStringLiteral("demo@tavrel.test");
                const QString forwarded = manyAccounts && m_trustsProxies
                                              ? QStringLiteral("10.0.%1.%2").arg(sent / 200).arg(sent % 200 + 1)
                                              : QString();
                auto *login = new WrongLogin(m_port, email, forwarded, &owner);
                QObject::connect(login, &WrongLogin::finished, &owner, [&, login] {
                    ++statuses[login->status()];
                    ++finished;
                });
            }
        };
        wave();
        int wavesSent = 1;
        while (finished < waves * perWave) {
            during.ms.append(tablesOnce());
            // The next wave starts only once every earlier sign-in has ended, here at 20 finished,
            // so at most perWave are open at a time.
            if (finished == wavesSent * perWave && wavesSent < waves) {
                wave();
                ++wavesSent;
            }
            QCoreApplication::processEvents();
        }
        QStringList answers;
        // QMap iterates in key order, so the answers are listed by rising status code. A 0 stands
        // for a connection that ended without a status.
        for (auto it = statuses.begin(); it != statuses.end(); ++it)
            answers << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
        // The 40 in this text is fixed. Change it together with waves and perWave.
        print(QStringLiteral("  %1: 40 wrong sign-ins took %2 ms (answers: %3)")
                  .arg(name)
                  .arg(total.elapsed())
                  .arg(answers.join(QStringLiteral(", "))));
        print(QStringLiteral("    GET /api/tables meanwhile: %1").arg(during.text()));
    }

private:
    // Sends JSON and waits for the reply in a nested event loop. A reply that is not a JSON object
    // comes back as an empty object, so callers check for the value they need.
    QJsonObject post(const QString &path, const QJsonObject &body)
    {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply *reply = m_nam.post(request, QJsonDocument(body).toJson());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const QJsonObject o = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return o;
    }

    QString m_binary;
    // Removed with its contents when the Bench goes, so each scenario begins with no stored data.
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_password;
    QByteArray m_token;
    bool m_trustsProxies = false;
    QNetworkAccessManager m_nam;
};

} // namespace

int main(int argc, char *argv[])
{
    // Must exist before any Bench, since processes, sockets and event loops depend on it.
    QCoreApplication app(argc, argv);
    // The default is relative to the benchmark's own folder, not the current directory, so it can
    // be run from anywhere.
    const QString binary = argc > 1
                               ? QString::fromLocal8Bit(argv[1])
                               : QCoreApplication::applicationDirPath() + QStringLiteral("/../server/tavrel-service");
    print(QStringLiteral("service: %1").arg(binary));
    for (const bool many : {false, true}) {
        // A fresh service for each scenario, so one's limits do not colour the other.
        Bench bench(binary);
        if (!bench.start()) {
            print(QStringLiteral("the service did not start or the demo club could not sign in"));
            return 1;
        }
        // The idle baseline is taken once, before the first attack, and serves for comparison with
        // both scenarios.
        if (!many)
            print(QStringLiteral("  idle: GET /api/tables %1").arg(bench.idle(50).text()));
        bench.attack(many ? (bench.trustsProxies() ? QStringLiteral("many accounts, one client address each")
                                                   : QStringLiteral("many accounts"))
                          : QStringLiteral("one account"),
                     many);
    }
    return 0;
}

#include "bench_service_logins.moc"
