// The live channel: who may open it, what a club's counters hear, and when it closes.

#include "ClubService.h"
#include "TestService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

namespace {

// A counter's end of the channel: every message it was sent, and whether it is open.
class Listener : public QObject
{
public:
    Listener(const QString &baseUrl, const QByteArray &token)
    {
        QUrl url(baseUrl + QStringLiteral("/api/live"));
        url.setScheme(QStringLiteral("ws"));
        QNetworkRequest request(url);
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token);
        connect(&socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
            messages.append(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        socket.open(request);
    }
    bool isOpen() const { return socket.state() == QAbstractSocket::ConnectedState; }
    // The "changed" messages, as "store" names.
    QStringList changes() const
    {
        QStringList stores;
        for (const QJsonObject &m : messages)
            if (m.value(QStringLiteral("type")).toString() == QLatin1String("changed"))
                stores.append(m.value(QStringLiteral("store")).toString());
        return stores;
    }

    QWebSocket socket;
    QList<QJsonObject> messages;
};

// Reads what the service sends until `done` says it is enough (or three seconds pass), with
// the event loop running: the service answers on this thread too.
QByteArray readUntil(QTcpSocket &socket, const std::function<bool(const QByteArray &)> &done)
{
    QByteArray in;
    QTest::qWaitFor(
        [&] {
            in += socket.readAll();
            return done(in);
        },
        3000);
    return in;
}

// The upgrade asked by hand; answers the status line the service sent.
QByteArray handshake(QTcpSocket &socket, quint16 port, const QByteArray &token)
{
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 3000))
        return {};
    socket.write("GET /api/live HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                 "Authorization: Bearer "
                 + token + "\r\n\r\n");
    const QByteArray head = readUntil(socket, [](const QByteArray &in) { return in.contains("\r\n\r\n"); });
    return head.left(head.indexOf("\r\n"));
}

} // namespace

class TestServiceLive : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestService> m_svc;
    QByteArray m_counter; // the sign-in a counter listens with
    QByteArray m_other; // a second counter of the same club, which writes
    QByteArray m_rival; // another club

    ServiceConfig config()
    {
        ServiceConfig c;
        c.liveChannelsPerToken = 2;
        c.liveIdleMs = 900;
        c.liveRecheckMs = 60000; // revocations in this process are told at once
        return c;
    }

    qint64 createTable(const QByteArray &token, const QString &name)
    {
        const ApiResult made = m_svc->call("POST", QStringLiteral("/api/tables"),
                                           {{QStringLiteral("table_name"), name}}, token);
        return made.json.value(QStringLiteral("data")).toObject().value(QStringLiteral("id")).toInteger();
    }

private slots:
    void init()
    {
        m_svc = std::make_unique<TestService>(config());
        QVERIFY(m_svc->isRunning());
        m_svc->createClub(QStringLiteral("owner@club.pk"));
        m_svc->createClub(QStringLiteral("rival@club.pk"), QStringLiteral("secret123456"), QStringLiteral("Rival"));
        m_counter = m_svc->login(QStringLiteral("owner@club.pk"));
        m_other = m_svc->login(QStringLiteral("owner@club.pk"));
        m_rival = m_svc->login(QStringLiteral("rival@club.pk"));
        QVERIFY(!m_counter.isEmpty() && !m_other.isEmpty() && !m_rival.isEmpty());
    }
    void cleanup() { m_svc.reset(); }

    // Asked as plain HTTP, without a sign-in or over the sign-in's share: refused with the
    // same kind of answer as every route, and nothing is held.
    void refusals()
    {
        QTcpSocket anonymous;
        QCOMPARE(handshake(anonymous, m_svc->service().port(), "0123456789abcdef0123456789abcdef0123456789abcdef"
                                                                  "0123456789abcdef"),
                 "HTTP/1.1 401 Unauthorized");

        const ApiResult plain = m_svc->call("GET", QStringLiteral("/api/live"), {}, m_counter);
        QCOMPARE(plain.status, 426);
        QCOMPARE(plain.header("Upgrade"), "websocket");

        Listener first(m_svc->baseUrl(), m_counter);
        Listener second(m_svc->baseUrl(), m_counter);
        QTRY_VERIFY(first.isOpen() && second.isOpen());
        QTcpSocket third;
        QCOMPARE(handshake(third, m_svc->service().port(), m_counter), "HTTP/1.1 429 Too Many Requests");
        // Another sign-in of the club has places of its own.
        Listener other(m_svc->baseUrl(), m_other);
        QTRY_VERIFY(other.isOpen());
        // A place is given back when a channel closes.
        first.socket.close();
        QTRY_COMPARE(m_svc->service().liveChannels(), 2);
        Listener again(m_svc->baseUrl(), m_counter);
        QTRY_VERIFY(again.isOpen());
    }

    // A club's counters hear which store changed, after the write and only of their own club.
    void hearsItsOwnClub()
    {
        Listener counter(m_svc->baseUrl(), m_counter);
        Listener rival(m_svc->baseUrl(), m_rival);
        QTRY_VERIFY(counter.isOpen() && rival.isOpen());
        QTRY_COMPARE(counter.messages.size(), 1);
        const QJsonObject hello = counter.messages.first();
        QCOMPARE(hello.value(QStringLiteral("type")).toString(), QStringLiteral("hello"));
        QVERIFY(!hello.value(QStringLiteral("epoch")).toString().isEmpty());
        QVERIFY(qAbs(hello.value(QStringLiteral("time")).toInteger() - QDateTime::currentMSecsSinceEpoch()) < 60000);

        const qint64 table = createTable(m_other, QStringLiteral("Table 1"));
        QVERIFY(table > 0);
        QTRY_COMPARE(counter.changes(), QStringList{QStringLiteral("tables")});
        const qint64 first = counter.messages.last().value(QStringLiteral("change")).toInteger();
        QVERIFY(first > 0);

        QCOMPARE(m_svc->call("DELETE", QStringLiteral("/api/tables/%1").arg(table), {}, m_other).status, 200);
        QTRY_COMPARE(counter.changes().size(), 2);
        QVERIFY(counter.messages.last().value(QStringLiteral("change")).toInteger() > first);

        // A refused write tells nobody anything.
        QCOMPARE(m_svc->call("POST", QStringLiteral("/api/tables"), {}, m_other).status, 422);
        // The rival's own writes reach the rival, never the club.
        QVERIFY(createTable(m_rival, QStringLiteral("R1")) > 0);
        QTRY_COMPARE(rival.changes().size(), 1);
        QTest::qWait(200);
        QCOMPARE(counter.changes().size(), 2);
        QCOMPARE(rival.changes().size(), 1);
    }

    // A channel's sign-in that ends closes the channel, however it ends.
    void closesWhenSignedOut_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("signed out") << "logout";
        QTest::newRow("ended from another counter") << "session";
        QTest::newRow("password changed elsewhere") << "password";
    }
    void closesWhenSignedOut()
    {
        QFETCH(QString, how);
        Listener counter(m_svc->baseUrl(), m_counter);
        Listener other(m_svc->baseUrl(), m_other);
        QTRY_VERIFY(counter.isOpen() && other.isOpen());
        if (how == QLatin1String("logout")) {
            QCOMPARE(m_svc->call("POST", QStringLiteral("/api/logout"), {}, m_counter).status, 200);
        } else if (how == QLatin1String("session")) {
            const ApiResult list = m_svc->call("GET", QStringLiteral("/api/sessions"), {}, m_other);
            qint64 id = 0;
            for (const QJsonValue &s : list.json.value(QStringLiteral("data")).toArray())
                if (!s.toObject().value(QStringLiteral("current")).toBool())
                    id = s.toObject().value(QStringLiteral("id")).toInteger();
            QVERIFY(id > 0);
            QCOMPARE(m_svc->call("DELETE", QStringLiteral("/api/sessions/%1").arg(id), {}, m_other).status, 200);
        } else {
            const ApiResult changed = m_svc->call("POST", QStringLiteral("/api/update-password"),
                                                  {{QStringLiteral("old_password"), QStringLiteral("secret123456")},
                                                   {QStringLiteral("password"), QStringLiteral("another secret 77")},
                                                   {QStringLiteral("password_confirmation"),
                                                    QStringLiteral("another secret 77")}},
                                                  m_other);
            QCOMPARE(changed.status, 200);
        }
        QTRY_VERIFY_WITH_TIMEOUT(!counter.isOpen(), 3000);
        QVERIFY(other.isOpen());
    }

    // A client that answers no ping is dropped after the idle time; one that does stays.
    void silentClientIsDropped()
    {
        QTcpSocket silent;
        QCOMPARE(handshake(silent, m_svc->service().port(), m_counter), "HTTP/1.1 101 Switching Protocols");
        Listener counter(m_svc->baseUrl(), m_counter);
        QTRY_VERIFY(counter.isOpen());
        QTRY_VERIFY_WITH_TIMEOUT(silent.state() != QAbstractSocket::ConnectedState, 4000);
        QVERIFY(counter.isOpen());
        QCOMPARE(m_svc->service().liveChannels(), 1);
    }

    // Several processes on one PostgreSQL database: a counter on one hears a change written
    // through another, once.
    void hearsAnotherProcess()
    {
        if (!TestService::onPostgres())
            QSKIP("one process serves a SQLite database");
        ServiceConfig shared = config();
        shared.dbPath = m_svc->service().config().dbPath;
        TestService second(shared);
        QVERIFY(second.isRunning());
        Listener counter(m_svc->baseUrl(), m_counter);
        Listener elsewhere(second.baseUrl(), m_other);
        QTRY_VERIFY(counter.isOpen() && elsewhere.isOpen());
        const ApiResult made = second.call("POST", QStringLiteral("/api/tables"),
                                           {{QStringLiteral("table_name"), QStringLiteral("Table 9")}}, m_other);
        QCOMPARE(made.status, 201);
        QTRY_COMPARE(counter.changes(), QStringList{QStringLiteral("tables")});
        QTRY_COMPARE(elsewhere.changes(), QStringList{QStringLiteral("tables")});
        QTest::qWait(200);
        QCOMPARE(counter.changes().size(), 1);
    }

    // The channel is asked for on a connection that already carried requests: it is refused
    // (its head was read), and the connection goes on answering.
    void notFirstOnItsConnection()
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_svc->service().port());
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        socket.write("GET /api/updates/latest HTTP/1.1\r\nHost: x\r\n\r\n"
                     "GET /api/live HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                     "Authorization: Bearer "
                     + m_counter + "\r\n\r\n");
        const QByteArray answers =
            readUntil(socket, [](const QByteArray &in) { return in.count("HTTP/1.1 ") >= 2; });
        QVERIFY2(answers.contains("HTTP/1.1 400 Bad Request"), answers.constData());
        QTRY_COMPARE(m_svc->service().liveChannels(), 0);
    }
};

QTEST_GUILESS_MAIN(TestServiceLive)
#include "tst_service_live.moc"
