#pragma once

#include "Http.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

using Handler = std::function<Reply(Request &)>;

enum class Access { Public, Account };
enum class Body { None, Json, Raw };

// Method + path dispatch with "{id}" (decimal id) and "{*rest}" (rest of the path) pieces.
// Qt 6.4's router has no method-aware matching with path arguments we can rely on, so the
// service matches requests itself and applies size limit, authentication and JSON decoding in
// one place, in that order, before any handler runs.
class Router
{
public:
    void add(const QString &method, const QString &pattern, Access access, Body body, Handler handler,
             qint64 bodyLimit = 0);
    void setDefaultBodyLimit(qint64 limit) { m_defaultBodyLimit = limit; }
    void setAuthenticator(std::function<qint64(const QByteArray &token)> authenticate)
    {
        m_authenticate = std::move(authenticate);
    }
    // The identity of the records the service holds: a record a signed-in device asks for
    // and does not find is answered 404 with it, so that a device can tell a record removed
    // from one the service lost (restored from an older backup).
    void setIdentity(std::function<QString()> identity) { m_identity = std::move(identity); }
    // The largest body any route accepts; more is refused before a request is even read.
    qint64 largestBodyLimit() const;

    Reply dispatch(Request &request) const;

private:
    struct Route
    {
        QString method;
        QStringList pieces;
        Access access;
        Body body;
        qint64 bodyLimit;
        Handler handler;
    };
    static bool match(const Route &route, const QStringList &segments, QStringList *params);
    Reply run(const Route &route, Request &request) const;

    QList<Route> m_routes;
    qint64 m_defaultBodyLimit = 1 << 20;
    std::function<qint64(const QByteArray &)> m_authenticate;
    std::function<QString()> m_identity;
};
