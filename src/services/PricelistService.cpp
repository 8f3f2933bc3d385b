/*
 * Reads and changes the club's price lists through ApiClient. Create and update send the same full
 * body from pricelistBody, and the lists come back whole or page by page. fetchPricelists also
 * writes the received "data" to the debug log before reading it.
 */
#include "services/PricelistService.h"

#include "core/network/ApiClient.h"
#include "core/network/ApiConstants.h"
#include "services/ServiceAnswers.h"
#include "services/ServicePage.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>

PricelistService &PricelistService::instance()
{
    static PricelistService service;
    return service;
}

JsonBody PricelistService::pricelistBody(const QString &gameType, double cost, const QString &rateType)
{
    JsonBody body;
    body.add(QStringLiteral("game_type"), gameType);
    body.add(QStringLiteral("cost"), cost);
    body.add(QStringLiteral("rate_type"), rateType);
    return body;
}

QCoro::Task<QList<QVariantMap>> PricelistService::fetchPricelists()
{
    const QVariantMap answer = co_await ApiClient::instance().get(ApiConstants::pricelists);
    // QJsonDocument takes only an array or an object at the top, so "data" of whatever type is
    // wrapped in a one-element array first.
    const QByteArray raw = QJsonDocument(QJsonArray{QJsonValue::fromVariant(answer.value(QStringLiteral("data")))})
                               .toJson(QJsonDocument::Compact);
    // Cuts off the wrapper's two brackets: an empty list is written as [[]], 4 bytes, and the
    // middle 2 leave []. Missing data is logged as null.
    qDebug().noquote() << QStringLiteral("[PRICELIST] Fetched:") << QString::fromUtf8(raw.mid(1, raw.size() - 2));
    co_return ServiceAnswers::listOfObjects(answer);
}

QCoro::Task<qint64> PricelistService::createPricelist(QString gameType, double cost, QString rateType,
                                                      QString idempotencyKey)
{
    const QVariantMap answer = co_await ApiClient::instance().post(
        ApiConstants::pricelists, pricelistBody(gameType, cost, rateType), std::move(idempotencyKey));
    co_return ServiceAnswers::createdId(answer, QStringLiteral("create price list"));
}

QCoro::Task<> PricelistService::updatePricelist(qint64 serverId, QString gameType, double cost, QString rateType)
{
    co_await ApiClient::instance().put(ApiConstants::pricelistById(serverId), pricelistBody(gameType, cost, rateType));
}

QCoro::Task<> PricelistService::deletePricelist(qint64 serverId)
{
    // Update and delete use the same address and are told apart by the HTTP method.
    co_await ApiClient::instance().deleteResource(ApiConstants::pricelistById(serverId));
}

QCoro::Task<ServicePage> PricelistService::fetchPricelistsPage(std::optional<QString> since, int limit)
{
    return ServicePage::fetch(QString::fromLatin1(ApiConstants::pricelists), std::move(since), limit,
                              QStringLiteral("price list list"));
}
