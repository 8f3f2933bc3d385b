#pragma once

#include <QCoroTask>
#include <QList>
#include <QVariantMap>

#include <optional>

class JsonBody;
struct GameUpload;
struct ServicePage;

// Games on the service: the full list, a table's history, the upload of a finished
// game and its deletion. Game objects come back as maps for GameModel to read.
class GameService
{
public:
    static GameService &instance();

    QCoro::Task<QList<QVariantMap>> fetchAllGames();
    // One page of the games changed after `since` (all games, page by page, without one).
    // A service that does not page answers every game in one unpaged answer.
    QCoro::Task<ServicePage> fetchGamesPage(std::optional<QString> since, int limit);
    QCoro::Task<QList<QVariantMap>> fetchTableHistory(qint64 tableId);
    // Posts the game to "/api/gameend/{table id}". Returns the stored game ("data")
    // with its "id" copied to "server_id". An answer without a numeric id raises:
    // the game must not count as sent when we do not know its id on the service.
    QCoro::Task<QVariantMap> sendGameToServer(GameUpload game);
    QCoro::Task<> deleteGame(qint64 serverId);
    // Posts a ticket's settlement to "/api/settle" (games and member by their service
    // ids; the member only on khata). The answer as it came. A ticket whose games were
    // settled first at another counter raises ApiException with status 409, whose
    // answer() carries that "settlement".
    QCoro::Task<QVariantMap> settle(qint64 ticketId, QString paymentMode, QList<qint64> gameServerIds,
                                    std::optional<qint64> memberServerId, double amount, QString idempotencyKey);

    // "start_time", "game_total", "products", "member_ids", "game_type",
    // "player_mode", "price_per_minute", "end_time", "status", "payment_mode",
    // "ticket_id", "table_id", in this order, then "server_id" when the game has one and
    // "refs" when it names its records by the service's ids.
    static JsonBody gameBody(const GameUpload &game);

private:
    GameService() = default;
};
