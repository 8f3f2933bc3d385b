// The counter's end of the live channel against a running tavrel-service: it opens with the
// sign-in, folds a burst of words into one, comes back after the service does, and keeps
// trying, ever more slowly, where there is no channel to open.
#include "core/network/LiveChannel.h"
#include "fixtures/LiveService.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

QJsonObject post(QNetworkAccessManager &nam, const QString &url, const QJsonObject &body, const QString &token = {})
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    QNetworkReply *reply = nam.post(request, QJsonDocument(body).toJson());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    reply->deleteLater();
    return QJsonDocument::fromJson(reply->readAll()).object();
}

} // namespace

class TestLiveChannel : public QObject
{
    Q_OBJECT

    LiveService m_service;
    QNetworkAccessManager m_nam;
    QString m_token; // the counter's
    QString m_other; // another counter of the club, which writes

    QString signIn()
    {
        return post(m_nam, m_service.baseUrl() + QStringLiteral("/api/login"),
                    {{QStringLiteral("email"), m_service.demoEmail()},
                     {QStringLiteral("password"), m_service.demoPassword()}})
            .value(QStringLiteral("token"))
            .toString();
    }
    void createTable(const QString &name)
    {
        post(m_nam, m_service.baseUrl() + QStringLiteral("/api/tables"), {{QStringLiteral("table_name"), name}},
             m_other);
    }
    LiveChannel::Settings settings()
    {
        LiveChannel::Settings s;
        s.baseUrl = m_service.baseUrl();
        s.token = [this] { return m_token; };
        s.firstRetryMs = 200;
        s.maxRetryMs = 1600;
        return s;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(m_service.start(), qPrintable(m_service.error()));
        m_token = signIn();
        m_other = signIn();
        QVERIFY(!m_token.isEmpty() && !m_other.isEmpty());
    }

    void channelUrl_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("url");
        QTest::newRow("loopback") << "http://127.0.0.1:8750" << "ws://127.0.0.1:8750/api/live";
        QTest::newRow("tls, a path") << "https://club.example.org/tavrel/" << "wss://club.example.org/tavrel/api/live";
    }
    void channelUrl()
    {
        QFETCH(QString, base);
        QFETCH(QString, url);
        QCOMPARE(LiveChannel::channelUrl(base), url);
    }

    // Told of the other counter's writes, a burst of them as one, with the service's clock.
    void hearsTheClubsWrites()
    {
        LiveChannel channel(settings());
        QSignalSpy stores(&channel, &LiveChannel::storesChanged);
        channel.start();
        QTRY_VERIFY(channel.isLive());
        QVERIFY(channel.clockOffsetMs().has_value());
        QVERIFY(qAbs(*channel.clockOffsetMs()) < 5000);

        createTable(QStringLiteral("Table A"));
        QTRY_COMPARE_WITH_TIMEOUT(stores.size(), 1, 1000);
        QCOMPARE(stores.takeFirst().at(0).toStringList(), QStringList{QStringLiteral("tables")});

        // Three writes in quick succession: one pull's worth of words.
        for (int i = 0; i < 3; ++i)
            createTable(QStringLiteral("Table B%1").arg(i));
        QTest::qWait(400);
        QVERIFY2(stores.size() < 3, qPrintable(QString::number(stores.size())));
        QVERIFY(stores.size() >= 1);
        channel.stop();
        QVERIFY(!channel.isLive());
    }

    // The service goes away and comes back: the channel follows it.
    void reopensAfterTheServiceReturns()
    {
        LiveChannel channel(settings());
        QSignalSpy live(&channel, &LiveChannel::liveChanged);
        channel.start();
        QTRY_VERIFY(channel.isLive());
        m_service.stop();
        QTRY_VERIFY(!channel.isLive());
        QVERIFY(m_service.restart());
        QTRY_VERIFY_WITH_TIMEOUT(channel.isLive(), 10000);
        QCOMPARE(live.size(), 3); // up, down, up again
        // Heard again once back.
        QSignalSpy stores(&channel, &LiveChannel::storesChanged);
        createTable(QStringLiteral("Table C"));
        QTRY_COMPARE_WITH_TIMEOUT(stores.size(), 1, 1000);
    }

    // A service without the channel (an older one answers 404): never live, tried again
    // ever more slowly up to the ceiling.
    void olderServiceIsTriedSlowly()
    {
        QTcpServer older;
        QVERIFY(older.listen(QHostAddress::LocalHost));
        int asked = 0;
        connect(&older, &QTcpServer::newConnection, this, [&] {
            QTcpSocket *socket = older.nextPendingConnection();
            ++asked;
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->readAll();
                socket->write("HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\nContent-Length: 2\r\n"
                              "Connection: close\r\n\r\n{}");
                socket->disconnectFromHost();
            });
        });
        LiveChannel::Settings s = settings();
        s.baseUrl = QStringLiteral("http://127.0.0.1:%1").arg(older.serverPort());
        LiveChannel channel(s);
        channel.start();
        QTRY_VERIFY_WITH_TIMEOUT(asked >= 3, 5000);
        QVERIFY(!channel.isLive());
        QTRY_COMPARE_WITH_TIMEOUT(channel.retryDelayMs(), 1600, 5000);
        channel.stop();
        const int before = asked;
        QTest::qWait(500);
        QCOMPARE(asked, before);
    }

    // Signed out: nothing is opened until a token is there.
    void waitsForASignIn()
    {
        LiveChannel::Settings s = settings();
        QString token;
        s.token = [&token] { return token; };
        LiveChannel channel(s);
        channel.start();
        QTest::qWait(300);
        QVERIFY(!channel.isLive());
        token = m_token;
        QTRY_VERIFY_WITH_TIMEOUT(channel.isLive(), 5000);
    }
};

QTEST_GUILESS_MAIN(TestLiveChannel)
#include "tst_live_channel.moc"
