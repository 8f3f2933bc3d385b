/*
 * Takes a request from its path to a reply. Registered patterns are kept as split pieces and tried
 * in the order they were added; the first that fits both path and method wins, so a specific
 * pattern must be added before a wildcard that also covers it. The chosen route then passes the
 * size, sign-in and JSON checks before its handler runs, and exceptions thrown on the way become
 * error replies.
 */
#include "Router.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>
#include <exception>

void Router::add(const QString &method, const QString &pattern, Access access, Body body, Handler handler,
                 qint64 bodyLimit)
{
    // Empty pieces are dropped here and in dispatch, so leading, trailing and doubled slashes make
    // no difference to a match.
    m_routes.append(
        {method, pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), access, body, bodyLimit, std::move(handler)});
}

qint64 Router::largestBodyLimit() const
{
    // Starts from the default because a route with limit 0 falls back to it.
    qint64 largest = m_defaultBodyLimit;
    for (const Route &r : m_routes)
        largest = qMax(largest, r.bodyLimit);
    return largest;
}

bool Router::match(const Route &route, const QStringList &segments, QStringList *params)
{
    params->clear();
    for (int i = 0; i < route.pieces.size(); ++i) {
        const QString &piece = route.pieces[i];
        // Takes at least one segment and ends the match: files/{*rest} on files/a/b gives "a/b",
        // while files alone does not fit.
        if (piece == QLatin1String("{*rest}")) {
            if (i >= segments.size())
                return false;
            params->append(segments.mid(i).join(QLatin1Char('/')));
            return true;
        }
        if (i >= segments.size())
            return false;
        if (piece == QLatin1String("{id}")) {
            const QString &s = segments[i];
            bool ok = false;
            // At most 18 digits, so the number fits a qint64 with room to spare. The test against
            // 127 is needed because isDigit also accepts digits of other scripts.
            s.toLongLong(&ok);
            // Digits only: "+5", " 5" or "5.0" name no record.
            if (!ok || s.isEmpty() || s.size() > 18
                || std::any_of(s.begin(), s.end(), [](QChar c) { return !c.isDigit() || c.unicode() > 127; }))
                return false;
            params->append(s);
        } else if (piece != segments[i]) {
            return false;
        }
    }
    // Running out of segments was refused in the loop; this refuses a path longer than the
    // pattern.
    return route.pieces.size() == segments.size();
}

Reply Router::dispatch(Request &request) const
{
    const QStringList segments = request.path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    bool pathKnown = false;
    for (const Route &route : m_routes) {
        QStringList params;
        if (!match(route, segments, &params))
            continue;
        // The search goes on after a wrong method, since a later route may have the same path with
        // the right one. Only when none does is the answer 405 instead of 404.
        pathKnown = true;
        if (route.method != request.method)
            continue;
        request.params = params;
        return run(route, request);
    }
    if (pathKnown)
        return http::error(405, QStringLiteral("This method is not allowed here."));
    return http::error(404, QStringLiteral("Not found."));
}

Reply Router::run(const Route &route, Request &request) const
{
    const qint64 limit = route.bodyLimit > 0 ? route.bodyLimit : m_defaultBodyLimit;
    if (request.body.size() > limit)
        return http::error(413, QStringLiteral("The request is too large."));

    try {
        if (route.access == Access::Account) {
            const QByteArray authorization = request.header("authorization").trimmed();
            // The scheme and its space are 7 characters, compared without regard to case: "BEARER
            // abc" leaves the token "abc".
            if (authorization.size() > 7 && authorization.left(7).toLower() == "bearer ")
                request.bearerToken = authorization.mid(7).trimmed();
            // With no token, or no authenticator set, the account is 0 and the request is refused
            // below.
            request.accountId = request.bearerToken.isEmpty() || !m_authenticate ? 0
                                                                                 : m_authenticate(request.bearerToken);
            if (request.accountId <= 0)
                return http::error(401, QStringLiteral("Unauthenticated."));
        }
        if (route.body == Body::Json) {
            // An empty body counts as an empty object, so a handler meets absent fields and not a
            // parse error.
            if (request.body.trimmed().isEmpty()) {
                request.json = QJsonObject();
            } else {
                QJsonParseError parseError;
                const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
                if (parseError.error != QJsonParseError::NoError)
                    return http::error(422, QStringLiteral("The request body is not valid JSON."));
                if (!doc.isObject())
                    return http::error(422, QStringLiteral("The request body must be a JSON object."));
                request.json = doc.object();
                // Passwords are taken exactly as typed; every other text must be clean.
                http::checkJsonText(request.body, request.json,
                                    {QStringLiteral("password"), QStringLiteral("old_password"),
                                     QStringLiteral("password_confirmation"), QStringLiteral("current_password")});
            }
        }
        return route.handler(request);
    } catch (const ApiError &e) {
        Reply reply = http::fromError(e);
        // Only a 404 thrown as ApiError gets the epoch; one the handler returns as a Reply, or an
        // unknown path in dispatch, goes out without it.
        if (e.status() == 404 && route.access == Access::Account && m_identity) {
            QJsonObject body = QJsonDocument::fromJson(reply.body).object();
            body.insert(QStringLiteral("epoch"), m_identity());
            reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        }
        return reply;
    } catch (const std::exception &e) {
        // The exception's text goes to the log only; the caller gets a fixed message.
        qWarning().noquote() << "[SERVICE] unexpected failure on" << request.method << request.path << e.what();
        return http::error(500, QStringLiteral("Server error"));
    }
}
