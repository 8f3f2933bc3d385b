#pragma once

#include "Http.h"

class Router;
class ServiceContext;

// Games as the program records them: one per game played, sent when finished or settled and
// sent again (by its "server_id") whenever it changes.
class GamesApi
{
public:
    explicit GamesApi(ServiceContext &ctx)
        : m_ctx(ctx)
    {}
    void registerRoutes(Router &router);

private:
    Reply all(Request &r);
    Reply tableHistory(Request &r);
    Reply store(Request &r);
    Reply remove(Request &r);

    QJsonObject fetch(qint64 clubId, qint64 id) const;

    ServiceContext &m_ctx;
};
