#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class JsonBody;
struct ServicePage;

// The price of each game type on the service. Ids are the service's ids.
class PricelistService
{
public:
    static PricelistService &instance();

    // "data" when it is a list of objects, otherwise empty; the raw list is logged.
    QCoro::Task<QList<QVariantMap>> fetchPricelists();
    // One page of that list from the cursor `since` (none: from the start).
    QCoro::Task<ServicePage> fetchPricelistsPage(std::optional<QString> since, int limit);
    // The key makes a repeated create answer with the record already made (none: no header).
    QCoro::Task<qint64> createPricelist(QString gameType, double cost, QString rateType, QString idempotencyKey = {});
    QCoro::Task<> updatePricelist(qint64 serverId, QString gameType, double cost, QString rateType);
    QCoro::Task<> deletePricelist(qint64 serverId);

    // "game_type", "cost" (a real number), "rate_type".
    static JsonBody pricelistBody(const QString &gameType, double cost, const QString &rateType);

private:
    PricelistService() = default;
};
