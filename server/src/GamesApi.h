#pragma once

#include "Http.h"

#include <optional>

class MembersApi;
class Router;
class ServiceContext;

// Games as the program records them: one per game played, sent when finished or settled and
// sent again (by its "server_id") whenever it changes.
class GamesApi
{
public:
    // A khata settlement charges its member through `members`.
    GamesApi(ServiceContext &ctx, MembersApi &members)
        : m_ctx(ctx)
        , m_members(members)
    {}
    void registerRoutes(Router &router);

private:
    Reply all(Request &r);
    Reply tableHistory(Request &r);
    Reply store(Request &r);
    Reply storeGame(Request &r); // store, without the answer to a refused settlement change
    Reply remove(Request &r);
    // Moves a ticket's games from unpaid to paid once, with the khata debit if any.
    Reply settle(Request &r);

    QJsonObject fetch(qint64 clubId, qint64 id) const;
    // The settlement a paid game belongs to: its ticket, mode and the ticket's paid games.
    QJsonObject settlementOf(qint64 clubId, qint64 gameId) const;
    // Throws (caught in store) when the write would undo or change a paid game's settlement.
    void refuseUnsettling(qint64 clubId, qint64 gameId, const QString &status,
                          const std::optional<QString> &paymentMode, const std::optional<qint64> &ticketId) const;

    // Throws 409 "<table> is running at <counter>" when the club's table has a running game
    // (of the service's references) other than `gameId` (0 for a game not made yet) and the one a repeat of `key` made.
    void refuseSecondRunningGame(qint64 clubId, qint64 tableId, qint64 gameId, const std::optional<QString> &key) const;

    static constexpr int kMaxCounterName = 60;

    ServiceContext &m_ctx;
    MembersApi &m_members;
};
