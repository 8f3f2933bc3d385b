#pragma once

#include "Http.h"

#include <optional>

class Router;
class ServiceContext;

// Members and their khata: the running balance and the ledger the service alone writes.
class MembersApi
{
public:
    explicit MembersApi(ServiceContext &ctx)
        : m_ctx(ctx)
    {}
    void registerRoutes(Router &router);

private:
    Reply list(Request &r);
    Reply show(Request &r);
    Reply create(Request &r);
    Reply update(Request &r);
    Reply remove(Request &r);
    Reply payment(Request &r);

    QJsonObject fetch(qint64 clubId, qint64 id) const;
    double balanceOf(qint64 clubId, qint64 id) const; // 404 when not the club's
    void addEntry(qint64 clubId, qint64 memberId, const QString &type, double amount, const QString &description,
                  double balanceAfter, const std::optional<QString> &key = std::nullopt);

    ServiceContext &m_ctx;
};
