/*
 * Drives service processes from outside: starts them, fills their database with clubs and reads
 * from /proc what they cost. Both startServices and makeClubs run the program named by
 * serviceBinary(), so that path has to be set first, and makeClubs also needs the address of a
 * service already running. Accounts are created through the command line, everything after that
 * over HTTP, one blocking request at a time: send() starts a request, wait() turns its reply into
 * an Answer and disposes of it.
 */
#include "ServiceBench.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace servicebench {

QString &serviceBinary()
{
    // Handed out by reference so that a benchmark can assign the path; empty until then.
    static QString binary;
    return binary;
}

void print(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    // Into a pipe or a file, stdout is buffered in blocks; without the flush a line could appear
    // long after its step.
    std::fflush(stdout);
}

QNetworkReply *send(QNetworkAccessManager &nam, const QByteArray &method, const QString &url, const QJsonObject &body,
                    const QByteArray &token, const QByteArray &client)
{
    QNetworkRequest r{QUrl(url)};
    r.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    r.setRawHeader("X-Forwarded-For", client);
    if (!token.isEmpty())
        r.setRawHeader("Authorization", "Bearer " + token);
    // A GET drops `body`. Other methods, POST included, send it as compact JSON, an empty object
    // as "{}".
    return method == "GET" ? nam.get(r)
                           : nam.sendCustomRequest(r, method, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

Answer wait(QNetworkReply *reply)
{
    // A reply that has already finished emits nothing more, and the loop would then sit out the
    // whole minute.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The loop is the timer's context, so a timer still pending when the loop is destroyed
        // never fires.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // With no response after the minute, status stays 0 and the JSON empty; a body that is no JSON
    // object also gives an empty one.
    Answer a{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
             QJsonDocument::fromJson(reply->readAll()).object(), reply->rawHeader("Retry-After").toInt()};
    reply->deleteLater();
    return a;
}

double cpuSeconds(qint64 pid)
{
    // The process name may itself hold spaces and parentheses, so the fields are counted from the
    // last ')'.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // After the name in parentheses: state, ppid, ... utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    // Both fields count clock ticks: at 100 ticks a second, 250 + 50 ticks are 3 seconds.
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double treeCpuSeconds(qint64 parent)
{
    double total = cpuSeconds(parent);
    const QDir proc(QStringLiteral("/proc"));
    // Finds direct children by their parent id, field 1 after the name; grandchildren are left
    // out. A process that ends during the walk is skipped, and the seconds of children already
    // gone are not in the total.
    for (const QString &entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toLongLong() == parent)
            total += cpuSeconds(pid);
    }
    return total;
}

QList<Club> makeClubs(const QString &dataDir, const QStringList &dbArgs, const QString &base, int count,
                      double openingBalance)
{
    QList<Club> clubs;
    QList<QProcess *> running;
    for (int i = 0; i < count; ++i) {
        auto *p = new QProcess;
        p->start(serviceBinary(), QStringList{QStringLiteral("create-account"), QStringLiteral("--data-dir"), dataDir} + dbArgs
                               + QStringList{QStringLiteral("--email"), QStringLiteral("club%1@load.test").arg(i),
                                             QStringLiteral("--club-name"), QStringLiteral("Club %1").arg(i),
                                             QStringLiteral("--username"), QStringLiteral("owner")});
        // The second condition flushes an odd last process: a count of 5 runs as 2, 2 and 1.
        running << p;
        // Two at a time: each hashes a password.
        if (running.size() == 2 || i == count - 1) {
            for (QProcess *done : running) {
                // Waiting in starting order keeps clubs.at(i) the club of email club i; the output
                // is complete only once the process has ended.
                done->waitForFinished(60000);
                const QString out = QString::fromUtf8(done->readAllStandardOutput());
                Club club;
                club.email = QRegularExpression(QStringLiteral("for (\\S+)")).match(out).captured(1);
                club.password = QRegularExpression(QStringLiteral("Password: (\\S+)")).match(out).captured(1);
                clubs << club;
                delete done;
            }
            running.clear();
        }
    }
    QNetworkAccessManager nam;
    for (Club &club : clubs) {
        // The token goes into the list's own entry; the requests below need it, so the sign-in
        // comes first.
        club.token = wait(send(nam, "POST", base + QStringLiteral("/api/login"),
                               {{QStringLiteral("email"), club.email}, {QStringLiteral("password"), club.password}}, {},
                               "10.1.0.1"))
                         .json.value(QStringLiteral("token"))
                         .toString()
                         .toLatin1();
        const QByteArray &token = club.token;
        club.tableId = wait(send(nam, "POST", base + QStringLiteral("/api/tables"),
                                 {{QStringLiteral("table_name"), QStringLiteral("Table 1")}}, token, "10.1.0.1"))
                           .json.value(QStringLiteral("data"))
                           .toObject()
                           .value(QStringLiteral("id"))
                           .toInteger();
        club.memberId = wait(send(nam, "POST", base + QStringLiteral("/api/memcreate"),
                                  {{QStringLiteral("name"), QStringLiteral("Regular")}}, token, "10.1.0.1"))
                            .json.value(QStringLiteral("data"))
                            .toObject()
                            .value(QStringLiteral("id"))
                            .toInteger();
        // The member was created with a name alone, so the balance is set by this second request.
        // Its answer is not looked at, but waiting keeps the clubs from being returned before it
        // is answered.
        wait(send(
            nam, "PUT", base + QStringLiteral("/api/updatemem/%1").arg(club.memberId),
            {{QStringLiteral("name"), QStringLiteral("Regular")}, {QStringLiteral("current_balance"), openingBalance}},
            token, "10.1.0.1"));
    }
    return clubs;
}

double percentile(QList<double> sorted, double q)
{
    if (sorted.isEmpty())
        return 0;
    std::sort(sorted.begin(), sorted.end());
    // Takes a sample as it is, without interpolation: of 10 samples, q = 0.5 picks index 5, and q
    // = 1 would give 10, held to the last index, 9.
    return sorted.at(qMin<qsizetype>(sorted.size() - 1, qsizetype(q * sorted.size())));
}

double peakMemoryMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // VmHWM is the highest resident size so far, in kB: 51200 kB is returned as 50.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("VmHWM:\\s+(\\d+) kB"))
                                          .match(QString::fromLatin1(status.readAll()));
    return m.hasMatch() ? m.captured(1).toDouble() / 1024 : 0;
}

Services startServices(int processes, const QStringList &dbArgs)
{
    Services services;
    for (int i = 0; i < processes; ++i) {
        // The folder comes first because the service is started with its path.
        services.dirs.push_back(std::make_unique<QTemporaryDir>());
        services.list.push_back(std::make_unique<Service>(services.dirs.back()->path(), dbArgs));
        // Service's constructor blocks until the address is printed, the process ends or 30
        // seconds pass; an empty base means no address came. The early return leaves `started`
        // false, and the processes already running stop with the returned object.
        if (services.list.back()->base().isEmpty())
            return services;
    }
    services.started = true;
    return services;
}

} // namespace servicebench
