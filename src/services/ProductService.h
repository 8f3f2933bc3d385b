#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class JsonBody;
struct ServicePage;

// The canteen's products on the service. Ids are the service's ids.
class ProductService
{
public:
    static ProductService &instance();

    QCoro::Task<QList<QVariantMap>> fetchProducts();
    // One page of that list from the cursor `since` (none: from the start).
    QCoro::Task<ServicePage> fetchProductsPage(std::optional<QString> since, int limit);
    // The key makes a repeated create answer with the record already made (none: no header).
    QCoro::Task<qint64> createProduct(QString name, double cost, QString category, int quantity,
                                      QString idempotencyKey = {});
    // The stock is left out: it moves only by recorded stock changes.
    QCoro::Task<> updateProduct(qint64 serverId, QString name, double cost, QString category);
    // One move of the product's stock ("sale", "receipt", "correction"; the signed
    // quantity); the key makes a repeat book it once. Answers the service's new stock.
    QCoro::Task<qint64> recordStockChange(qint64 serverId, QString kind, int quantity, QString idempotencyKey);
    QCoro::Task<> deleteProduct(qint64 serverId);

    // "name", "cost" (real), "category" and, when given, "quantity" (integer).
    static JsonBody productBody(const QString &name, double cost, const QString &category, std::optional<int> quantity);

private:
    ProductService() = default;
};
