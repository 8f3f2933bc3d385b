/*
 * Turns each product operation into one HTTP request through the shared ApiClient and checks the
 * answer before it reaches the caller. Creates and updates build their body in productBody, and
 * only a create fills in the quantity; later stock moves go through recordStockChange. Records
 * come back through ServiceAnswers or ServicePage, and a create or stock change whose answer lacks
 * its number raises ApiException.
 */
#include "services/ProductService.h"

#include "core/network/ApiClient.h"
#include "core/network/ApiConstants.h"
#include "core/network/ApiException.h"
#include "services/ServiceAnswers.h"
#include "services/ServicePage.h"

ProductService &ProductService::instance()
{
    static ProductService service;
    return service;
}

JsonBody ProductService::productBody(const QString &name, double cost, const QString &category,
                                     std::optional<int> quantity)
{
    JsonBody body;
    body.add(QStringLiteral("name"), name);
    body.add(QStringLiteral("cost"), cost);
    body.add(QStringLiteral("category"), category);
    // No key is added for an absent quantity, which is not the same as sending 0; updateProduct
    // relies on this.
    if (quantity)
        body.add(QStringLiteral("quantity"), *quantity);
    return body;
}

QCoro::Task<QList<QVariantMap>> ProductService::fetchProducts()
{
    const QVariantMap answer = co_await ApiClient::instance().get(ApiConstants::products);
    co_return ServiceAnswers::listOfObjects(answer);
}

// The strings are taken by value so that the coroutine owns them while it is suspended; references
// could dangle by then.
QCoro::Task<qint64> ProductService::createProduct(QString name, double cost, QString category, int quantity,
                                                  QString idempotencyKey)
{
    const QVariantMap answer = co_await ApiClient::instance().post(
        ApiConstants::products, productBody(name, cost, category, quantity), std::move(idempotencyKey));
    co_return ServiceAnswers::createdId(answer, QStringLiteral("create product"));
}

QCoro::Task<> ProductService::updateProduct(qint64 serverId, QString name, double cost, QString category)
{
    co_await ApiClient::instance().put(ApiConstants::productById(serverId),
                                       productBody(name, cost, category, std::nullopt));
}

QCoro::Task<qint64> ProductService::recordStockChange(qint64 serverId, QString kind, int quantity,
                                                      QString idempotencyKey)
{
    JsonBody body;
    body.add(QStringLiteral("kind"), kind);
    body.add(QStringLiteral("quantity"), quantity);
    const QVariantMap answer = co_await ApiClient::instance().post(ApiConstants::productById(serverId)
                                                                       + QStringLiteral("/stock-changes"),
                                                                   std::move(body), std::move(idempotencyKey));
    // A missing key yields an invalid QVariant, which fails the conversion below. A numeric string
    // passes it: "12" gives 12.
    const QVariant stock = answer.value(QStringLiteral("new_quantity"));
    bool ok = false;
    const qint64 value = stock.toLongLong(&ok);
    if (!ok)
        throw ApiException::unknown(QStringLiteral("stock change answer without \"new_quantity\""));
    co_return value;
}

QCoro::Task<> ProductService::deleteProduct(qint64 serverId)
{
    co_await ApiClient::instance().deleteResource(ApiConstants::productById(serverId));
}

// Not a coroutine itself: it hands on the task of ServicePage::fetch, which holds its own copies
// of the arguments.
QCoro::Task<ServicePage> ProductService::fetchProductsPage(std::optional<QString> since, int limit)
{
    return ServicePage::fetch(QString::fromLatin1(ApiConstants::products), std::move(since), limit,
                              QStringLiteral("product list"));
}
