// The club service's HTTP front and its files: connections that end, logs that cannot be
// forged, hashing that never holds up other requests, data files kept private.

#include "ClubService.h"
#include "Database.h"
#include "TestService.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QMutex>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>

#include <zlib.h>

namespace {

// Written by the service's worker threads, read by the test.
QMutex s_logLock;
// Holds only messages of the tavrel.http category, in the order they were logged. Touch it only
// with s_logLock held.
QStringList s_logLines;

// Goes in through qInstallMessageHandler, so it runs on whichever thread logs; hence the lock.
// While it is installed, messages of other categories are dropped, neither kept nor printed.
void captureLog(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    // The view compares the text. Comparing the bare pointer with the literal would compare
    // addresses.
    if (QByteArrayView(context.category) == "tavrel.http") {
        const QMutexLocker lock(&s_logLock);
        s_logLines.append(message);
    }
}

// Returns a copy taken under the lock, so the caller can walk through it while worker threads go
// on appending.
QStringList logLines()
{
    const QMutexLocker lock(&s_logLock);
    return s_logLines;
}

void clearLog()
{
    const QMutexLocker lock(&s_logLock);
    s_logLines.clear();
}

// The service runs on this thread: let it work while a test waits.
void pump(int ms)
{
    // Returns as soon as no events are pending, so `ms` is an upper limit and not a wait. The
    // short sleep after it keeps the callers' loops from spinning and gives the worker threads
    // time.
    QCoreApplication::processEvents(QEventLoop::AllEvents, ms);
    QThread::msleep(5);
}

// A raw connection to the service, for what an HTTP library would never send.
struct Raw
{
    QTcpSocket socket;
    // Everything read since the connection opened. readAnswer() searches it from the start, so
    // clear it before waiting for a second answer on the same connection, or the first one
    // satisfies the wait at once.
    QByteArray received;

    bool open(quint16 port)
    {
        socket.connectToHost(QHostAddress::LocalHost, port);
        QElapsedTimer timer;
        timer.start();
        // The connection is made asynchronously. Waiting through pump() rather than a blocking
        // socket call lets the service, on this same thread, go on working. A connection that
        // opens and closes again within one pump is never seen as connected; the loop then runs
        // its full five seconds and open() answers false.
        while (socket.state() != QAbstractSocket::ConnectedState && timer.elapsed() < 5000)
            pump(20);
        return socket.state() == QAbstractSocket::ConnectedState;
    }
    void send(const QByteArray &bytes)
    {
        socket.write(bytes);
        // Pushes the bytes towards the system now instead of at the next turn of the event loop,
        // so that a test sending single bytes really sends them one at a time.
        socket.flush();
    }
    // Reads until the service closes the connection or `ms` pass; answers whether it closed.
    bool readUntilClosed(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            if (socket.state() == QAbstractSocket::UnconnectedState)
                break;
            pump(20);
            received += socket.readAll();
        }
        // The loop can stop on a closed socket before its last bytes were taken. Qt keeps unread
        // data after a disconnect, so this last read still gets the final answer.
        received += socket.readAll();
        return socket.state() == QAbstractSocket::UnconnectedState;
    }
    // Waits for one whole answer (head and body) while keeping the connection.
    bool readAnswer(int ms)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            pump(20);
            received += socket.readAll();
            const qsizetype end = received.indexOf("\r\n\r\n");
            if (end < 0)
                continue;
            // Searches only the head, so text in the body cannot match. The name is matched
            // case-sensitively, and an answer without this header never counts as whole: the call
            // then runs until `ms` and answers false.
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Content-Length: (\\d+)"))
                                                  .match(QString::fromLatin1(received.left(end)));
            // The 4 is the blank line's CR LF CR LF. With the head ending at 120 and
            // Content-Length 30, the answer is whole from 120 + 4 + 30 = 154 bytes. More may
            // already be there when requests were pipelined, hence >=.
            if (m.hasMatch() && received.size() >= end + 4 + m.captured(1).toLongLong())
                return true;
        }
        return false;
    }
};

// Limits short enough to be reached within a test. The waits in the tests allow several times the
// one second set here, so raise both together. All connections come from the loopback, so they
// share one address and count against the same cap of four.
ServiceConfig quickConfig()
{
    ServiceConfig config;
    config.headerTimeoutMs = 1000;
    config.bodyTimeoutMs = 1000;
    config.idleTimeoutMs = 1000;
    config.maxConnectionsPerAddress = 4;
    return config;
}

} // namespace

// Each test starts a TestService of its own, except looseDataFilesAreTightenedOrRefused, which
// opens ClubService directly on a folder it controls. What outlives a test is process-wide: the
// captured log lines, the message handler and the logging rules. Tests that change the handler or
// the rules set them again when done. A slot ending in _data supplies the rows for the test of the
// same name.
class TestServiceHttp : public QObject
{
    Q_OBJECT

    // The body of a gzip stream; empty when it is none.
    static QByteArray gunzip(const QByteArray &packed)
    {
        // Zeroed so that zlib finds null allocator hooks and uses its own.
        z_stream zs{};
        // 15 is the largest window, and adding 16 makes zlib accept a gzip wrapper only: a raw or
        // zlib-wrapped stream fails instead of passing as gzip.
        if (inflateInit2(&zs, 15 + 16) != Z_OK)
            return {};
        QByteArray out;
        // zlib declares its input pointer non-const but does not write through it when inflating.
        zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
        zs.avail_in = uInt(packed.size());
        int result = Z_OK;
        // Each pass yields at most 16384 bytes: 40000 bytes of text come out as 16384, 16384 and
        // 7232. A truncated stream ends the loop too, because inflate reports an error once it can
        // make no more progress.
        while (result == Z_OK) {
            char chunk[16384];
            zs.next_out = reinterpret_cast<Bytef *>(chunk);
            zs.avail_out = sizeof chunk;
            result = inflate(&zs, Z_NO_FLUSH);
            out.append(chunk, qsizetype(sizeof chunk - zs.avail_out));
        }
        inflateEnd(&zs);
        // The end of the stream is reported only after the gzip trailer's checksum and length have
        // matched. Anything less gives an empty result, never a partial text.
        return result == Z_STREAM_END ? out : QByteArray();
    }

private slots:
    // A long list goes out compressed to a client that takes gzip, as it was otherwise; short
    // answers and clients that refuse it get it plain.
    void answersAreCompressedWhenTaken_data()
    {
        // Column names and types must match the QFETCH lines of the test. An empty acceptEncoding
        // means that the header is left out altogether, not sent empty.
        QTest::addColumn<QByteArray>("acceptEncoding");
        QTest::addColumn<int>("tables");
        QTest::addColumn<bool>("compressed");
        QTest::newRow("gzip") << QByteArray("gzip, deflate") << 40 << true;
        QTest::newRow("any") << QByteArray("*") << 40 << true;
        QTest::newRow("gzip refused") << QByteArray("gzip;q=0, identity") << 40 << false;
        QTest::newRow("none named") << QByteArray() << 40 << false;
        QTest::newRow("short answer") << QByteArray("gzip") << 1 << false;
    }
    void answersAreCompressedWhenTaken()
    {
        QFETCH(QByteArray, acceptEncoding);
        QFETCH(int, tables);
        QFETCH(bool, compressed);
        TestService svc;
        svc.createClub(QStringLiteral("owner@club.pk"));
        const QByteArray token = svc.login(QStringLiteral("owner@club.pk"));
        for (int i = 0; i < tables; ++i)
            QCOMPARE(svc.call("POST", QStringLiteral("/api/tables"),
                              {{QStringLiteral("table_name"), QStringLiteral("Table %1").arg(i + 1)}}, token)
                         .status,
                     201);
        // The reference: the same list fetched uncompressed from the same service, so the test
        // need not know what the list looks like.
        const ApiResult plain = svc.raw("GET", QStringLiteral("/api/tables"), {}, {}, token,
                                        {{"Accept-Encoding", "identity"}});
        // A raw socket shows the bytes as they were sent. An HTTP library may add an
        // Accept-Encoding of its own or unpack the body unasked.
        Raw raw;
        QVERIFY(raw.open(svc.service().port()));
        raw.send("GET /api/tables HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token
                 + (acceptEncoding.isEmpty() ? QByteArray() : "\r\nAccept-Encoding: " + acceptEncoding)
                 + "\r\n\r\n");
        QVERIFY(raw.readAnswer(5000));
        const qsizetype headEnd = raw.received.indexOf("\r\n\r\n");
        // The head stops before the blank line, so its last header has no CR LF after it. The
        // checks below therefore look for the line break in front of a header name.
        const QByteArray head = raw.received.left(headEnd);
        const QByteArray body = raw.received.mid(headEnd + 4);
        QCOMPARE(head.contains("\r\nContent-Encoding: gzip"), compressed);
        if (compressed) {
            QVERIFY(head.contains("\r\nVary: Accept-Encoding"));
            // Asks for a real saving, not just the header: the packed list must be under a third
            // of the plain one.
            QVERIFY(body.size() < plain.body.size() / 3);
            QCOMPARE(gunzip(body), plain.body);
        } else {
            QCOMPARE(body, plain.body);
        }
    }

    void slowHeadsAreCutOff_data()
    {
        // Neither head contains the closing blank line, so neither can ever be complete. At four
        // bytes a second the first row's request line alone, 32 characters, takes eight seconds
        // against a limit of one.
        QTest::addColumn<QByteArray>("head");
        QTest::newRow("a request") << QByteArray(
            "GET /api/updates/latest HTTP/1.1\r\nHost: x\r\nX-Slow: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
        // Looked at before it is read (it may become a WebSocket): the same limit holds.
        QTest::newRow("the live channel") << QByteArray(
            "GET /api/live HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nX-Slow: aaaaaaaaaaaaaaaaaaaaaaa");
    }
    void slowHeadsAreCutOff()
    {
        QFETCH(QByteArray, head);
        TestService svc(quickConfig());
        Raw raw;
        QVERIFY(raw.open(svc.service().port()));
        // A byte every quarter second: without a head time-out this stays open for good.
        QElapsedTimer timer;
        // Runs from before the first byte. A limit that started afresh with every byte would never
        // run out, since the bytes come 250 ms apart and the limit is 1000 ms; the check on the
        // total time below catches that.
        timer.start();
        for (const char c : head) {
            if (raw.socket.state() != QAbstractSocket::ConnectedState)
                break;
            raw.send(QByteArray(1, c));
            QElapsedTimer quarter;
            quarter.start();
            while (quarter.elapsed() < 250)
                pump(20);
            // Picks up an answer that arrives between two bytes, while the head is still being
            // sent.
            raw.received += raw.socket.readAll();
            if (timer.elapsed() > 5000)
                break;
        }
        QVERIFY(raw.readUntilClosed(3000));
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY2(raw.received.startsWith("HTTP/1.1 408 "), raw.received.constData());
    }

    void slowBodiesAreCutOff()
    {
        TestService svc(quickConfig());
        Raw raw;
        QVERIFY(raw.open(svc.service().port()));
        // The head is complete and promises 100 bytes, but only four follow, so the body's limit
        // has to end this connection, not the head's.
        raw.send(
            "POST /api/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"em");
        QVERIFY(raw.readUntilClosed(4000));
        QVERIFY2(raw.received.startsWith("HTTP/1.1 408 "), raw.received.constData());
    }

    void idleConnectionsAreClosed()
    {
        TestService svc(quickConfig());
        Raw raw;
        QVERIFY(raw.open(svc.service().port()));
        raw.send("GET /api/updates/latest HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(raw.readAnswer(3000));
        QVERIFY(raw.received.contains("Connection: keep-alive"));
        // Kept for the next request, but not for ever.
        QVERIFY(raw.readUntilClosed(4000));
    }

    void connectionEnds_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("closes");
        // An error status does not in itself end a connection: this 404 keeps it open, while the
        // same 404 below closes it when the client asks for that.
        QTest::newRow("keep-alive") << QByteArray("GET /api/updates/latest HTTP/1.1\r\nHost: x\r\n\r\n")
                                    << QByteArray("404") << false;
        QTest::newRow("Connection: close")
            << QByteArray("GET /api/updates/latest HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
            << QByteArray("404") << true;
        // Connection holds a comma-separated list whose options ignore case, so "Close" must be
        // found behind "TE".
        QTest::newRow("close among options")
            << QByteArray("GET /api/updates/latest HTTP/1.1\r\nHost: x\r\nConnection: TE, Close\r\n\r\n")
            << QByteArray("404") << true;
        // HTTP/1.0 closes by default and needs no Host, so this gets the 404 and not the 400 of
        // the "no Host" row. The next row shows that a 1.0 client can ask to keep the connection.
        QTest::newRow("HTTP/1.0") << QByteArray("GET /api/updates/latest HTTP/1.0\r\n\r\n") << QByteArray("404")
                                  << true;
        QTest::newRow("HTTP/1.0 keep-alive")
            << QByteArray("GET /api/updates/latest HTTP/1.0\r\nConnection: keep-alive\r\n\r\n") << QByteArray("404")
            << false;
        // From here on the requests are refused before they reach a route, and each refusal ends
        // the connection: after a malformed or unread request it is no longer certain where the
        // next one would begin.
        QTest::newRow("garbage") << QByteArray("HELLO THERE\r\n\r\n") << QByteArray("400") << true;
        QTest::newRow("lower-case method")
            << QByteArray("get / HTTP/1.1\r\nHost: x\r\n\r\n") << QByteArray("400") << true;
        QTest::newRow("no Host") << QByteArray("GET /api/updates/latest HTTP/1.1\r\n\r\n") << QByteArray("400") << true;
        QTest::newRow("folded header") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\nX-A: 1\r\n  2\r\n\r\n")
                                       << QByteArray("400") << true;
        // The CR LF CR LF that ends a head never comes here, yet the 400 is due within the test's
        // three seconds.
        QTest::newRow("bare line feeds") << QByteArray("GET / HTTP/1.1\nHost: x\n\n") << QByteArray("400") << true;
        // The body fits the first length but not the second. Taking either one would be a guess
        // about where the next request starts.
        QTest::newRow("two lengths") << QByteArray(
            "POST /api/login HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n{}")
                                     << QByteArray("400") << true;
        QTest::newRow("chunked body") << QByteArray(
            "POST /api/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
                                      << QByteArray("501") << true;
        QTest::newRow("HTTP/2 text") << QByteArray("GET / HTTP/2.0\r\nHost: x\r\n\r\n") << QByteArray("505") << true;
        QTest::newRow("head too large") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\nX-Big: ") + QByteArray(20000, 'a')
                                               + "\r\n\r\n"
                                        << QByteArray("431") << true;
    }
    void connectionEnds()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, status);
        QFETCH(bool, closes);
        TestService svc;
        Raw raw;
        QVERIFY(raw.open(svc.service().port()));
        raw.send(request);
        // readAnswer() needs a Content-Length, so this also demands one on every refusal in the
        // table.
        QVERIFY2(raw.readAnswer(3000), raw.received.constData());
        QVERIFY2(raw.received.startsWith("HTTP/1.1 " + status + ' '), raw.received.constData());
        QVERIFY(raw.received.contains("\"status\":false"));
        // Checks both ways: a connection that should end must do so within three seconds, and one
        // that should stay must still be open after half a second.
        QCOMPARE(raw.readUntilClosed(closes ? 3000 : 500), closes);
        if (!closes) {
            // The same connection answers the next request.
            raw.received.clear();
            raw.send("GET /api/updates/latest HTTP/1.1\r\nHost: x\r\n\r\n");
            QVERIFY(raw.readAnswer(3000));
            QVERIFY(raw.received.startsWith("HTTP/1.1 404 "));
        }
    }

    void openConnectionsAreCapped()
    {
        TestService svc(quickConfig());
        std::vector<std::unique_ptr<Raw>> held;
        // Kept through pointers because a Raw holds a socket, which can be neither copied nor
        // moved when the vector grows.
        for (int i = 0; i < 4; ++i) {
            held.push_back(std::make_unique<Raw>());
            QVERIFY(held.back()->open(svc.service().port()));
        }
        // The system completes a connection before the service has accepted it. This pause lets
        // the service count all four before the fifth arrives.
        QTest::qWait(100);
        Raw extra;
        extra.open(svc.service().port()); // may be answered and closed before it counts as open here
        // Nothing was sent on this connection: the 503 must come without a request.
        QVERIFY(extra.readUntilClosed(3000));
        QVERIFY2(extra.received.startsWith("HTTP/1.1 503 "), extra.received.constData());
        // With the headers of every other answer.
        for (const QByteArray header :
             {"\r\nDate: ", "\r\nX-Service-Time: 1", "\r\nCache-Control: no-store\r\n",
              "\r\nX-Content-Type-Options: nosniff\r\n",
              "\r\nRetry-After: 2\r\n", "\r\nConnection: close\r\n"})
            QVERIFY2(extra.received.contains(header), extra.received.constData());
        // A closed connection makes room again.
        held.front()->socket.disconnectFromHost();
        // Destroys the remaining sockets too, so all four places are given up. The pause after it
        // lets the service notice.
        held.clear();
        QTest::qWait(200);
        Raw again;
        QVERIFY(again.open(svc.service().port()));
        again.send("GET /api/updates/latest HTTP/1.1\r\nHost: x\r\n\r\n");
        QVERIFY(again.readAnswer(3000));
        QVERIFY(again.received.startsWith("HTTP/1.1 404 "));
    }

    void clientsThatNeverReadAreCutOff()
    {
        TestService svc(quickConfig());
        const qint64 club = svc.createClub(QStringLiteral("owner@club.pk"));
        const QByteArray token = svc.login(QStringLiteral("owner@club.pk"));
        // Answers of a hundred kilobytes or so, so that the loopback's buffers fill soon.
        {
            // Goes straight to the database: 800 rows in one transaction instead of 800 requests.
            // The block ends before the first request for the list goes out.
            Database &db = svc.service().database();
            Transaction tx(db);
            for (int i = 0; i < 800; ++i)
                db.exec(QStringLiteral("INSERT INTO tables (club_id, table_name, created_at, updated_at) "
                                       "VALUES (?, ?, '2026-01-01T00:00:00.000Z', '2026-01-01T00:00:00.000Z')"),
                        {club, QStringLiteral("Table %1 by the long window").arg(i)});
            tx.commit();
        }
        // Turns on the access lines that answered() counts. Each call to setFilterRules replaces
        // the rules of the one before.
        QLoggingCategory::setFilterRules(QStringLiteral("tavrel.http.info=true"));
        clearLog();
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        // Counts the answers from the service's own log, so progress can be watched without
        // reading from the socket, which would spoil the test.
        const auto answered = [] {
            const QStringList log = logLines();
            return std::count_if(log.cbegin(), log.cend(), [](const QString &line) {
                return line.contains(QStringLiteral("GET /api/tables 200"));
            });
        };

        // Three hundred requests at once, and nothing read: Qt keeps at most a kilobyte here.
        Raw raw;
        // With Qt's buffer full, the socket stops taking data from the system. The system's
        // buffers then fill as well, and the service's writes back up. It is set before
        // connecting, so it holds from the first byte.
        raw.socket.setReadBufferSize(1024);
        QVERIFY(raw.open(svc.service().port()));
        QByteArray requests;
        for (int i = 0; i < 300; ++i)
            requests += "GET /api/tables HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token + "\r\n\r\n";
        raw.send(requests);
        // Until the service stops answering (the buffers on the way are full), and then some.
        QElapsedTimer timer;
        timer.start();
        // Differs from any real count, so the first pass always records one, even zero, and
        // restarts the timer.
        qsizetype held = -1;
        QElapsedTimer still;
        still.start();
        // Ends once the count has stood still for two and a half seconds, or after thirty seconds
        // in all.
        while (timer.elapsed() < 30000 && still.elapsed() < 2500) {
            pump(20);
            if (answered() != held) {
                held = answered();
                still.restart();
            }
        }
        // Answered only as far as the client takes the answers in.
        QVERIFY2(held > 0 && held < 150, qPrintable(QString::number(held)));

        // And cut off once its answer has waited the idle time: the rest is never answered.
        raw.socket.setReadBufferSize(0);
        // The read buffer is unlimited again (0), so what was stuck on the way drains and the
        // client gets to see the connection close.
        QVERIFY(raw.readUntilClosed(20000));
        QVERIFY2(raw.received.count("HTTP/1.1 200 ") < 300,
                 qPrintable(QString::number(raw.received.count("HTTP/1.1 200 "))));
        // Draining the buffers must not set the service going again: the count is the same as when
        // it stalled.
        QCOMPARE(answered(), held);
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QStringLiteral("tavrel.http.info=false"));

        // A client that reads what it asked for gets every answer, pipelined or not.
        Raw reader;
        QVERIFY(reader.open(svc.service().port()));
        // The 300 requests are identical, so a thirtieth of the bytes is exactly ten whole
        // requests.
        reader.send(requests.left(requests.size() / 30));
        QElapsedTimer t2;
        t2.start();
        // readAnswer() would be content with the first answer, so this loop counts status lines
        // until all ten are in.
        while (reader.received.count("HTTP/1.1 200 ") < 10 && t2.elapsed() < 10000) {
            pump(20);
            reader.received += reader.socket.readAll();
        }
        QCOMPARE(reader.received.count("HTTP/1.1 200 "), 10);
    }

    void logLinesCannotBeForgedAndNameTheRequest()
    {
        TestService svc;
        const qint64 club = svc.createClub(QStringLiteral("owner@club.pk"));
        const QByteArray token = svc.login(QStringLiteral("owner@club.pk"));
        QLoggingCategory::setFilterRules(QStringLiteral("tavrel.http.info=true"));
        // Cleared after the club was made and signed in, so that only the three requests below are
        // counted.
        clearLog();
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        svc.call("POST", QStringLiteral("/api/login"),
                 {{QStringLiteral("email"), QStringLiteral("owner@club.pk")},
                  {QStringLiteral("password"), QStringLiteral("secret123456")}});
        // The %0a is an encoded line break, and what follows imitates a log entry. Written out
        // decoded, it would stand in the log as a line of its own.
        svc.raw("GET", QStringLiteral("/api/tables%0a2026-01-01T00:00:00Z 10.0.0.1 account=1 GET /api/all 200 1ms"), {},
                {}, token);
        svc.call("GET", QStringLiteral("/reset-password?token=0123456789abcdef"));
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules(QStringLiteral("tavrel.http.info=false"));

        const QStringList log = logLines();
        QCOMPARE(log.size(), 3);
        const QRegularExpression shape(QStringLiteral(
            R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z 127\.0\.0\.1 (account=\d+|-) [A-Z]+ \S+ \d{3} \d+ms$)"));
        for (const QString &line : log) {
            QVERIFY2(!line.contains(QLatin1Char('\n')), qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("secret123456")) && !line.contains(QString::fromLatin1(token)),
                     qPrintable(line));
            QVERIFY2(!line.contains(QStringLiteral("0123456789abcdef")), qPrintable(line));
        }
        QVERIFY2(shape.match(log[0]).hasMatch(), qPrintable(log[0]));
        // The sign-in carries no token, yet its line must name the account it signed in to. The
        // number is the club's id.
        QVERIFY(log[0].contains(QStringLiteral(" account=%1 POST /api/login 200 ").arg(club)));
        // The line break must appear as the four visible characters \x0a, still in its place
        // within the path.
        QVERIFY2(log[1].contains(QStringLiteral("/api/tables\\x0a2026")), qPrintable(log[1]));
        QVERIFY(log[1].contains(QStringLiteral(" account=%1 GET ").arg(club)));
        QVERIFY2(shape.match(log[2]).hasMatch(), qPrintable(log[2]));
    }

    void hashingNeverHoldsUpOtherRequests()
    {
        // Real argon2id on one worker: six sign-ins take a while; a signed-in request does not wait.
        ServiceConfig config;
        config.hashThreads = 1;
        TestService svc(config, true);
        svc.createClub(QStringLiteral("owner@club.pk"));
        const QByteArray token = svc.login(QStringLiteral("owner@club.pk"));
        QVERIFY(!token.isEmpty());
        // With the sign-in above, these make the six. They are sent without waiting, so they queue
        // up for the one worker.
        QList<QNetworkReply *> logins;
        for (int i = 0; i < 5; ++i)
            logins.append(svc.send("POST", QStringLiteral("/api/login"),
                                   {{QStringLiteral("email"), QStringLiteral("guess%1@club.pk").arg(i)},
                                    {QStringLiteral("password"), QStringLiteral("wrong-password")}}));
        QTest::qWait(20); // the sign-ins reach the service first
        QNetworkReply *tables = svc.send("GET", QStringLiteral("/api/tables"), {}, token);
        QTRY_VERIFY_WITH_TIMEOUT(tables->isFinished(), 30000);
        // Counted as soon as the list is in: at least one sign-in must still be under way, or the
        // list has waited behind all of them.
        int loginsDone = 0;
        for (QNetworkReply *r : logins)
            loginsDone += r->isFinished();
        QVERIFY2(loginsDone < logins.size(), "the table list waited for every hash");
        QCOMPARE(TestService::result(tables).status, 200);
        // The sign-ins overtaken by the list are not lost: each still gets its proper refusal.
        for (QNetworkReply *r : logins) {
            QTRY_VERIFY_WITH_TIMEOUT(r->isFinished(), 60000);
            QCOMPARE(TestService::result(r).status, 401);
        }
    }

    void hashQueueIsCapped()
    {
        ServiceConfig config;
        config.hashThreads = 1;
        // One hash may run and one may wait, so of six sign-ins sent together some must be turned
        // away.
        config.maxHashWaiting = 1;
        TestService svc(config, true);
        QList<QNetworkReply *> logins;
        // None of these accounts exists. The test still expects the queue to fill, so an unknown
        // address has to cost a hash like a known one.
        for (int i = 0; i < 6; ++i)
            logins.append(svc.send("POST", QStringLiteral("/api/login"),
                                   {{QStringLiteral("email"), QStringLiteral("guess%1@club.pk").arg(i)},
                                    {QStringLiteral("password"), QStringLiteral("wrong-password")}}));
        int busy = 0;
        for (QNetworkReply *r : logins) {
            QTRY_VERIFY_WITH_TIMEOUT(r->isFinished(), 60000);
            const ApiResult result = TestService::result(r);
            QVERIFY(result.status == 401 || result.status == 503);
            if (result.status == 503) {
                ++busy;
                QCOMPARE(result.message(), QStringLiteral("The service is busy. Please try again in a moment."));
            }
        }
        // Not an exact number: a hash may finish while others are still arriving and make room for
        // one more.
        QVERIFY(busy > 0);
    }

    // A sign-in turned away because the service is busy is no wrong guess: a burst of them
    // must not lock the account against its own right password.
    void busyAnswersAreNotCountedAsWrongGuesses()
    {
        ServiceConfig config;
        config.hashThreads = 1;
        // Nothing may wait: while one hash runs, every other sign-in is turned away at once.
        config.maxHashWaiting = 0;
        TestService svc(config, true);
        svc.createClub(QStringLiteral("owner@club.pk"));
        const QJsonObject right{{QStringLiteral("email"), QStringLiteral("owner@club.pk")},
                                {QStringLiteral("password"), QStringLiteral("secret123456")}};
        // A wrong guess takes the only hashing slot; the right password, sent meanwhile, is
        // turned away again and again.
        QList<QNetworkReply *> logins{svc.send("POST", QStringLiteral("/api/login"),
                                               {{QStringLiteral("email"), QStringLiteral("owner@club.pk")},
                                                {QStringLiteral("password"), QStringLiteral("not-the-password")}})};
        // Gives the wrong guess time to take the slot before the right password is sent.
        QTest::qWait(60);
        for (int i = 0; i < 11; ++i)
            logins.append(svc.send("POST", QStringLiteral("/api/login"), right));
        int busy = 0;
        for (QNetworkReply *r : logins) {
            QTRY_VERIFY_WITH_TIMEOUT(r->isFinished(), 60000);
            busy += TestService::result(r).status == 503 ? 1 : 0;
        }
        // Some of the eleven may get through once the slot is free, so only a lower limit is
        // checked. It makes sure that there was a burst before the last line tries the account.
        QVERIFY(busy >= 6);
        // Runs after every earlier sign-in has finished, so the slot is free and only a lock on
        // the account could refuse it.
        QVERIFY(!svc.login(QStringLiteral("owner@club.pk")).isEmpty());
    }

    void looseDataFilesAreTightenedOrRefused()
    {
        QTemporaryDir dir;
        ServiceConfig config;
        config.dataDir = dir.path();
        config.lightPasswordHashing = true;
        QString error;
        {
            // The first start creates the database, whose permissions are loosened below. The
            // block closes this service before the test touches its files.
            ClubService first(config);
            QVERIFY2(first.open(&error), qPrintable(error));
        }
        const QString db = dir.filePath(QStringLiteral("service.db"));
        const QString key = dir.filePath(QStringLiteral("service.key"));
        QFile keyFile(key);
        // Opening for writing creates the file or empties it, so service.key exists with known
        // content either way.
        QVERIFY(keyFile.open(QIODevice::WriteOnly));
        keyFile.write(QByteArray(64, 'a') + '\n');
        keyFile.close();
        const auto loose = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                           | QFileDevice::ReadOther;
        QVERIFY(QFile::setPermissions(db, loose));
        QVERIFY(QFile::setPermissions(key, loose));
        {
            // Files of the service are made owner-only again.
            ClubService second(config);
            QVERIFY2(second.open(&error), qPrintable(error));
        }
        // Only the read and write bits of group and others are compared. Mode 0644 leaves two of
        // them set, 0600 none.
        const auto others = QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                            | QFileDevice::WriteOther;
        QCOMPARE(QFileInfo(db).permissions() & others, QFileDevice::Permissions());
        QCOMPARE(QFileInfo(key).permissions() & others, QFileDevice::Permissions());

        // A folder open to others is not the service's to change: it refuses to start.
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                      | QFileDevice::ExeOwner | QFileDevice::ReadOther
                                                      | QFileDevice::ExeOther));
        // Same folder, now with mode 0705: others may list and enter it. The files inside are
        // already tight, so only the folder can be the reason for a refusal.
        ClubService third(config);
        QVERIFY(!third.open(&error));
        // The message must name the folder, so that whoever runs the service knows what to close.
        QVERIFY2(error.contains(QStringLiteral("open to other users")) && error.contains(dir.path()),
                 qPrintable(error));
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

// Runs the tests under a QCoreApplication, which gives sockets and timers their event loop without
// needing a display.
QTEST_GUILESS_MAIN(TestServiceHttp)
#include "tst_service_http.moc"
