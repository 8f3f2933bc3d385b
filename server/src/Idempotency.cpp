/*
 * Reads a create's key from its header and finds the record already made with it, so that the
 * caller can tell a repeat from a first send.
 */
#include "Idempotency.h"

#include "Database.h"

namespace idempotency {

std::optional<QString> keyOf(const Request &r)
{
    const QByteArray raw = r.header("idempotency-key").trimmed();
    if (raw.isEmpty())
        return std::nullopt;
    // A space inside the key fails too, since the range starts at 0x21; the outer ones were
    // trimmed before.
    bool printable = raw.size() <= 200;
    for (const char c : raw)
        printable = printable && c >= 0x21 && c <= 0x7e;
    if (!printable)
        throw ApiError(422, QStringLiteral("The idempotency key is not valid."));
    return QString::fromLatin1(raw);
}

std::optional<qint64> recordWithKey(const Database &db, const QString &table, qint64 clubId, const QString &key)
{
    // The table name comes from the service's own fixed list, never from a request.
    const QVariant id = db.scalar(
        QStringLiteral("SELECT id FROM %1 WHERE club_id = ? AND idempotency_key = ?").arg(table), {clubId, key});
    if (!id.isValid())
        return std::nullopt;
    return id.toLongLong();
}

} // namespace idempotency
