// Canteen stock on two counters of one club against a running tavrel-service. This
// counter is the program; the other counter is the test speaking the service's HTTP
// API, as a second counter PC (of this version or an older one) would.
#include "core/network/ConnectivityService.h"
#include "database/dao/ProductDao.h"
#include "database/repositories/ProductRepository.h"
#include "fixtures/LiveClub.h"
#include "fixtures/RunTask.h"
#include "providers/ProductProvider.h"
#include "services/ProductService.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The other counter: signed in to the same club with a token of its own.
class OtherCounter
{
public:
    explicit OtherCounter(LiveService &service)
        : m_base(service.baseUrl())
    {
        const QJsonObject login = call(
            "POST", QStringLiteral("/api/login"),
            {{QStringLiteral("email"), service.demoEmail()}, {QStringLiteral("password"), service.demoPassword()}});
        m_token = login.value(QStringLiteral("token")).toString().toLatin1();
    }
    bool signedIn() const { return !m_token.isEmpty(); }
    int lastStatus() const { return m_status; }

    QJsonObject call(const QByteArray &method, const QString &path, const QJsonObject &body = {},
                     const QByteArray &key = {})
    {
        QNetworkRequest request{QUrl(m_base + path)};
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        request.setRawHeader("Accept", "application/json");
        if (!m_token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + m_token);
        if (!key.isEmpty())
            request.setRawHeader("Idempotency-Key", key);
        std::unique_ptr<QNetworkReply> reply(
            method == "GET" ? m_nam.get(request)
                            : m_nam.sendCustomRequest(request, method, QJsonDocument(body).toJson()));
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
            QTimer::singleShot(15000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        m_status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return QJsonDocument::fromJson(reply->readAll()).object();
    }

    qint64 stockOf(qint64 serverId)
    {
        return call("GET", QStringLiteral("/api/products/%1").arg(serverId))
            .value(QStringLiteral("data"))
            .toObject()
            .value(QStringLiteral("quantity"))
            .toInteger(-999);
    }

    // A counter of an older version sells by sending the whole product with the stock
    // it sees.
    void sendsStockAsItSeesIt(qint64 serverId, qint64 quantity)
    {
        call("PUT", QStringLiteral("/api/products/%1").arg(serverId),
             {{QStringLiteral("name"), QStringLiteral("Cola")},
              {QStringLiteral("cost"), 120},
              {QStringLiteral("category"), QStringLiteral("Drinks & Beverages")},
              {QStringLiteral("quantity"), quantity}});
    }

private:
    QString m_base;
    QByteArray m_token;
    QNetworkAccessManager m_nam;
    int m_status = 0;
};

} // namespace

class TestStockCountersE2E : public QObject
{
    Q_OBJECT

    LiveClub club;

    static ProductModel stored(qint64 id) { return ProductDao::instance().getById(id).value_or(ProductModel()); }
    static void settle() { QCoro::waitFor(ProductRepository::instance().waitForBackground()); }

private slots:
    void initTestCase() { QVERIFY2(club.startService(), qPrintable(club.error())); }
    void cleanupTestCase() { club.stopService(); }

    void init()
    {
        QVERIFY(club.openDevice());
        QVERIFY(club.signIn());
    }
    void cleanup()
    {
        settle();
        club.closeDevice();
    }

    // Sales on both counters and an edit made with the dialog open: every move counts,
    // on the service and here, whoever writes last.
    void salesAndEditsOnTwoCountersAddUp()
    {
        ProductProvider products;
        const auto cola = products.addProduct(QStringLiteral("Drinks & Beverages"), QStringLiteral("Cola"), 24, 120);
        QVERIFY(cola && cola->id());
        settle();
        const qint64 id = *cola->id();
        QVERIFY(stored(id).serverId());
        const qint64 serverId = *stored(id).serverId();

        OtherCounter other(club.service());
        QVERIFY(other.signedIn());
        QCOMPARE(other.stockOf(serverId), 24);

        // The other counter sells 3 while this one, not having pulled, sells 2.
        other.sendsStockAsItSeesIt(serverId, 21);
        QCOMPARE(other.lastStatus(), 200);
        products.editProduct(stored(id).copyWith({.quantity = stored(id).quantity() - 2}));
        settle();
        QCOMPARE(other.stockOf(serverId), 19);

        // The edit dialog opens on what this counter shows; while it is open the other
        // counter sells 1 more; the operator books 8 received by typing the shown count + 8.
        const ProductModel opened = stored(id);
        other.sendsStockAsItSeesIt(serverId, 18);
        products.editProduct(opened.copyWith({.quantity = opened.quantity() + 8}), opened);
        settle();

        QVERIFY(!runTask(products.syncNow()).threw);
        settle();
        QCOMPARE(other.stockOf(serverId), 26); // 24 − 3 − 2 − 1 + 8
        QCOMPARE(stored(id).quantity(), 26);
        QCOMPARE(products.getById(id)->quantity(), 26);

        // A second run books nothing twice.
        QVERIFY(!runTask(products.syncNow()).threw);
        QCOMPARE(other.stockOf(serverId), 26);
        QCOMPARE(stored(id).quantity(), 26);
    }

    // Sold here while the service could not be reached: the pull shows the service's
    // stock plus what waits to be sent, and the sale reaches the service once.
    void anOfflineSaleWaitsAndCountsOnce()
    {
        ProductProvider products;
        const auto cola = products.addProduct(QStringLiteral("Drinks & Beverages"), QStringLiteral("Cola"), 24, 120);
        settle();
        const qint64 id = *cola->id();
        const qint64 serverId = *stored(id).serverId();
        OtherCounter other(club.service());

        ConnectivityService::instance().setOverrideForTesting(false);
        products.editProduct(stored(id).copyWith({.quantity = stored(id).quantity() - 5}));
        settle();
        QCOMPARE(stored(id).quantity(), 19);
        other.sendsStockAsItSeesIt(serverId, 20); // sold 4 there
        ConnectivityService::instance().setOverrideForTesting(true);

        QVERIFY(!runTask(products.syncNow()).threw);
        settle();
        QCOMPARE(other.stockOf(serverId), 15);
        QCOMPARE(stored(id).quantity(), 15);
    }
};

QTEST_GUILESS_MAIN(TestStockCountersE2E)
#include "tst_stock_counters_e2e.moc"
