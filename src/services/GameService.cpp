/*
 * Builds the JSON for games and ticket settlements, sends it through ApiClient and hands the
 * answers back as maps or pages. A GameUpload goes through gameBody into sendGameToServer, which
 * accepts the answer only when it carries an id. The object holds no data of its own, and
 * exceptions go on to the caller.
 */
#include "services/GameService.h"

#include "core/network/ApiClient.h"
#include "core/network/ApiConstants.h"
#include "core/network/ApiException.h"
#include "services/GameUpload.h"
#include "services/ServiceAnswers.h"
#include "services/ServicePage.h"

#include <QJsonArray>

GameService &GameService::instance()
{
    static GameService service;
    return service;
}

JsonBody GameService::gameBody(const GameUpload &game)
{
    QList<JsonBody> products;
    products.reserve(game.products.size());
    // Each line is sent as stored: total_cost is taken from the line, not worked out from quantity
    // and unit cost.
    for (const GameUpload::Product &line : game.products) {
        JsonBody product;
        product.add(QStringLiteral("productId"), line.productId);
        product.add(QStringLiteral("name"), line.name);
        product.add(QStringLiteral("quantity"), line.quantity);
        product.add(QStringLiteral("unit_cost"), line.unitCost);
        product.add(QStringLiteral("total_cost"), line.totalCost);
        products.append(product);
    }
    // With no members this stays an empty array, so the key is still sent.
    QJsonArray memberIds;
    for (qint64 id : game.memberIds)
        memberIds.append(id);

    JsonBody body;
    // An empty QJsonValue is JSON null, so an absent start time, end time, payment mode or ticket
    // keeps its key. For a running game "end_time" goes out as null.
    body.add(QStringLiteral("start_time"), game.startTime ? QJsonValue(*game.startTime) : QJsonValue());
    // An absent price and a price of 0 look the same to the service.
    body.add(QStringLiteral("game_total"), game.totalPrice.value_or(0.0));
    body.add(QStringLiteral("products"), products);
    body.add(QStringLiteral("member_ids"), memberIds);
    body.add(QStringLiteral("game_type"), game.gameType);
    body.add(QStringLiteral("player_mode"), game.playerMode);
    body.add(QStringLiteral("price_per_minute"), game.pricePerMinute);
    body.add(QStringLiteral("end_time"), game.endTime ? QJsonValue(*game.endTime) : QJsonValue());
    body.add(QStringLiteral("status"), game.status);
    body.add(QStringLiteral("payment_mode"), game.paymentMode ? QJsonValue(*game.paymentMode) : QJsonValue());
    body.add(QStringLiteral("ticket_id"), game.ticketId ? QJsonValue(*game.ticketId) : QJsonValue());
    body.add(QStringLiteral("table_id"), game.tableId);
    // Unlike the null fields above, "server_id" and "refs" are left out altogether when absent. A
    // first send has no "server_id"; a resend carries it so that the same record is updated.
    if (game.serverId)
        body.add(QStringLiteral("server_id"), *game.serverId);
    if (game.refs)
        body.add(QStringLiteral("refs"), *game.refs);
    return body;
}

QCoro::Task<QList<QVariantMap>> GameService::fetchAllGames()
{
    const QVariantMap answer = co_await ApiClient::instance().get(ApiConstants::allGames);
    co_return ServiceAnswers::listOfObjects(answer);
}

QCoro::Task<ServicePage> GameService::fetchGamesPage(std::optional<QString> since, int limit)
{
    const QVariantMap answer = co_await ApiClient::instance().get(
        ServicePage::pathOf(QString::fromLatin1(ApiConstants::allGames), since, limit));
    co_return ServicePage::read(answer, QStringLiteral("game list"));
}

QCoro::Task<QList<QVariantMap>> GameService::fetchTableHistory(qint64 tableId)
{
    const QVariantMap answer = co_await ApiClient::instance().get(ApiConstants::tableHistory(tableId));
    co_return ServiceAnswers::listOfObjects(answer);
}

QCoro::Task<QVariantMap> GameService::sendGameToServer(GameUpload game)
{
    // The table id goes out twice: in the address here and as "table_id" in the body.
    const QVariantMap answer = co_await ApiClient::instance().post(ApiConstants::endGame(game.tableId), gameBody(game),
                                                                   game.idempotencyKey);
    QVariantMap stored = ServiceAnswers::dataObject(answer, QStringLiteral("send game"));
    const auto serverId = ServiceAnswers::truncatedInteger(stored.value(QStringLiteral("id")));
    if (!serverId)
        throw ApiException::unknown(QStringLiteral("send game: answer without a numeric \"data\".\"id\""));
    // Added beside "id", not in its place: with an id of 42 the map holds 42 under both keys.
    stored.insert(QStringLiteral("server_id"), *serverId);
    co_return stored;
}

QCoro::Task<> GameService::deleteGame(qint64 serverId)
{
    co_await ApiClient::instance().deleteResource(ApiConstants::deleteGame(serverId));
}

QCoro::Task<QVariantMap> GameService::settle(qint64 ticketId, QString paymentMode, QList<qint64> gameServerIds,
                                             std::optional<qint64> memberServerId, double amount,
                                             QString idempotencyKey)
{
    JsonBody body;
    body.add(QStringLiteral("ticket_id"), ticketId);
    body.add(QStringLiteral("payment_mode"), paymentMode);
    QJsonArray ids;
    for (const qint64 id : gameServerIds)
        ids.append(id);
    body.add(QStringLiteral("game_ids"), ids);
    // Without a member the key is missing, not null.
    if (memberServerId)
        body.add(QStringLiteral("member_id"), *memberServerId);
    body.add(QStringLiteral("amount"), amount);
    // The answer is not checked or reshaped; an ApiException, such as the one for status 409,
    // passes through to the caller.
    co_return co_await ApiClient::instance().post(QString::fromLatin1(ApiConstants::settle), body,
                                                  std::move(idempotencyKey));
}
