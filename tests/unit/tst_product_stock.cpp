// A product's stock moves as changes: each written with the shown count, sent on
// its own with its own key, oldest first; a pull shows the service's count plus the
// changes it has not booked yet. Against the scripted service.
#include "core/network/ApiClient.h"
#include "core/network/ConnectivityService.h"
#include "core/session/SessionManager.h"
#include "database/dao/ProductDao.h"
#include "database/dao/StockChangeDao.h"
#include "database/db/DatabaseHelper.h"
#include "database/repositories/ProductRepository.h"
#include "database/sync/PendingChanges.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/ScriptedService.h"
#include "fixtures/RunTask.h"
#include "fixtures/TestEnv.h"

#include <QJsonArray>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {

QJsonObject serviceProduct(qint64 id, int quantity)
{
    return {{"id", id},          {"snooker_club_id", 7}, {"name", "Cola"},
            {"cost", 120},       {"category", "Drinks"}, {"quantity", quantity},
            {"created_at", "x"}, {"updated_at", "x"}};
}

FakeResponse productList(int quantity)
{
    return FakeResponse::json(200, {{"data", QJsonArray{serviceProduct(31, quantity)}}});
}

FakeResponse booked(int quantity)
{
    return FakeResponse::json(200, {{"status", true}, {"message", "Stock recorded"}, {"new_quantity", quantity}});
}

QStringList statesOf(qint64 productId)
{
    QSqlQuery q(DatabaseHelper::instance().database());
    q.prepare(QStringLiteral("SELECT state FROM stock_changes WHERE product_id = ? ORDER BY id"));
    q.addBindValue(productId);
    q.exec();
    QStringList states;
    while (q.next())
        states << q.value(0).toString();
    return states;
}

} // namespace

class TestProductStock : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<ScriptedService> m_scripted;
    FakeHttpServer *m_fake = nullptr; // m_scripted's

    static ProductRepository &repo() { return ProductRepository::instance(); }
    static void settle() { QCoro::waitFor(repo().waitForBackground()); }
    static ProductModel stored(qint64 id) { return ProductDao::instance().getById(id).value_or(ProductModel()); }

    // A product of 24 the service holds as 31, made without a request.
    qint64 syncedCola()
    {
        ConnectivityService::instance().setOverrideForTesting(false);
        const qint64 id = *repo().createProduct(QStringLiteral("Drinks"), QStringLiteral("Cola"), 24, 120).id();
        settle();
        ProductDao::instance().markSynced(id, 31);
        ConnectivityService::instance().setOverrideForTesting(true);
        return id;
    }
    // The stock 'n' lower than the store holds, as an edit writes it.
    static void sell(qint64 id, int n)
    {
        repo().updateProduct(stored(id).copyWith({.quantity = stored(id).quantity() - n}));
    }
    QList<FakeRequest> stockPosts() const
    {
        QList<FakeRequest> posts;
        for (const FakeRequest &r : m_fake->requests())
            if (r.path.endsWith("/stock-changes"))
                posts << r;
        return posts;
    }

private slots:
    void init()
    {
        m_env = std::make_unique<TestEnv>();
        DatabaseHelper::instance().setDatabasePathForTesting(m_env->path(QStringLiteral("tavrel.db")));
        m_scripted = std::make_unique<ScriptedService>(ScriptedService::SignedIn | ScriptedService::Online);
        m_fake = &m_scripted->fake();
        QVERIFY(m_fake->isListening());
    }
    void cleanup()
    {
        settle();
        m_fake = nullptr;
        m_scripted.reset();
        DatabaseHelper::instance().resetForTesting();
        m_env.reset();
    }

    // A change the service has not booked (its answer did not come) stays pending and
    // counted: the pull shows the service's count plus it, and the next run sends it
    // with the same key.
    void pullShowsTheServiceCountPlusWhatIsUnsent()
    {
        const qint64 id = syncedCola();
        m_fake->on("POST", "/api/products/31/stock-changes", FakeResponse::dropped());
        m_fake->on("GET", "/api/products", productList(21)); // the other counter sold 3
        sell(id, 2);
        settle();
        QCOMPARE(stored(id).quantity(), 22);

        QCoro::waitFor(repo().syncWithServer());
        QCOMPARE(stored(id).quantity(), 19);
        QCOMPARE(StockChangeDao::instance().pendingSum(id), -2);
        QCOMPARE(stored(id).isSynced(), 1); // the stock is no field of the row
        QCOMPARE(pendingChanges::count(), 1); // the sync control still has the sale to send

        const QByteArray key = stockPosts().last().header("Idempotency-Key");
        QVERIFY(key.endsWith(":stock_change:1"));
        m_fake->on("POST", "/api/products/31/stock-changes", booked(19));
        m_fake->on("GET", "/api/products", productList(19));
        m_fake->clearRequests();
        QCoro::waitFor(repo().syncWithServer());
        QCOMPARE(stockPosts().size(), 1);
        QCOMPARE(stockPosts().first().header("Idempotency-Key"), key);
        QCOMPARE(stockPosts().first().json(), (QJsonObject{{"kind", "correction"}, {"quantity", -2}}));
        QCOMPARE(stored(id).quantity(), 19);
        QCOMPARE(statesOf(id), QStringList{QStringLiteral("sent")});
        QCOMPARE(pendingChanges::count(), 0);
    }

    // Oldest first, each once; one the service refuses is marked so and leaves the
    // shown count at the next pull; one not heard stops the sending, so that the rest
    // keep their order.
    void changesGoOutInOrder()
    {
        const qint64 id = syncedCola();
        ConnectivityService::instance().setOverrideForTesting(false);
        sell(id, 1);
        repo().updateProduct(stored(id).copyWith({.quantity = stored(id).quantity() + 6})); // a correction
        sell(id, 2);
        sell(id, 4);
        settle();
        QCOMPARE(stored(id).quantity(), 23);
        ConnectivityService::instance().setOverrideForTesting(true);

        m_fake->enqueue(booked(23));
        m_fake->enqueue(FakeResponse::json(422, {{"message", "A correction must change the stock."}}));
        m_fake->enqueue(booked(21));
        m_fake->enqueue(FakeResponse::json(503, {{"message", "Down for a moment"}}));
        const auto sent = runTask(repo().sendStockChanges());
        QVERIFY(!sent.threw);
        QCOMPARE(*sent.value, 2);
        const QList<FakeRequest> posts = stockPosts();
        QCOMPARE(posts.size(), 4);
        const QList<int> moves{-1, 6, -2, -4};
        for (int i = 0; i < posts.size(); ++i)
            QCOMPARE(posts.at(i).json().value("quantity").toInt(), moves.at(i));
        QCOMPARE(posts.at(1).json().value("kind").toString(), QStringLiteral("correction"));
        QCOMPARE(statesOf(id), (QStringList{"sent", "refused", "sent", "pending"}));

        m_fake->on("POST", "/api/products/31/stock-changes", booked(17));
        m_fake->on("GET", "/api/products", productList(17));
        QCoro::waitFor(repo().syncWithServer());
        QCOMPARE(stored(id).quantity(), 17); // 24 − 1 − 2 − 4: the refused +6 never happened there
        QCOMPARE(statesOf(id), (QStringList{"sent", "refused", "sent", "sent"}));
    }

    // A product sold before the service has it starts there with the stock it was
    // made with; the sale follows it as a change of its own, not inside the create.
    void aNewProductStartsWithItsOpeningStock()
    {
        ConnectivityService::instance().setOverrideForTesting(false);
        const qint64 id = *repo().createProduct(QStringLiteral("Drinks"), QStringLiteral("Cola"), 24, 120).id();
        sell(id, 2);
        settle();
        ConnectivityService::instance().setOverrideForTesting(true);
        m_fake->on("POST", "/api/products", FakeResponse::json(201, {{"data", serviceProduct(31, 24)}}));
        m_fake->on("POST", "/api/products/31/stock-changes", booked(22));
        m_fake->on("GET", "/api/products", productList(24)); // the change is not there yet

        QCoro::waitFor(repo().syncWithServer());
        QCOMPARE(m_fake->requests().first().path, QByteArray("/api/products"));
        QCOMPARE(m_fake->requests().first().json().value("quantity").toInt(), 24);
        QCOMPARE(stockPosts().size(), 1);
        QCOMPARE(stored(id).quantity(), 22);
        QCOMPARE(StockChangeDao::instance().pendingSum(id), 0);
    }
};

QTEST_GUILESS_MAIN(TestProductStock)
#include "tst_product_stock.moc"
