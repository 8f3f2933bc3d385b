/*
 * Reads the service's session list into records, keeping its order. An entry needs a positive
 * whole id to be kept; its other fields are optional, and a missing or unreadable one leaves an
 * empty or default value instead of failing the list.
 */
#include "core/models/AccountSession.h"

#include "core/format/Format.h"
#include "core/models/FieldReaders.h"

namespace {

// Absent, non-text and unparsable values look the same to the caller. The parser keeps a written
// zone, hence the conversion to local time.
std::optional<QDateTime> localTime(const QVariantMap &map, const char *key)
{
    const auto text = fieldreaders::optionalText(map, key);
    if (!text)
        return std::nullopt;
    const auto time = format::parseIsoTimestamp(*text);
    if (!time)
        return std::nullopt;
    return time->toLocalTime();
}

} // namespace

QList<AccountSession> AccountSession::listFrom(const QVariant &data)
{
    QList<AccountSession> sessions;
    for (const QVariant &entry : data.toList()) {
        const QVariantMap map = entry.toMap();
        const std::optional<qint64> id = fieldreaders::exactInteger(map.value(QStringLiteral("id")));
        if (!id || *id <= 0)
            continue;
        AccountSession session;
        session.id = *id;
        // Without a readable time, signedInAt stays the invalid QDateTime it started as.
        if (const auto signedIn = localTime(map, "created_at"))
            session.signedInAt = *signedIn;
        session.lastUsedAt = localTime(map, "last_used_at");
        session.client = fieldreaders::optionalText(map, "client").value_or(QString());
        session.current = map.value(QStringLiteral("current")).toBool();
        sessions.append(session);
    }
    return sessions;
}
