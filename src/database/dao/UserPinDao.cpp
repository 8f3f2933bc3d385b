/*
 * Stores and reads one PIN hash per user, finding the row by server_id and not by the local id.
 * Reading folds a missing row, a NULL and a blank text into one answer, none. Saving looks for the
 * row first and then updates or inserts it.
 */
#include "database/dao/UserPinDao.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "database/dao/DaoSql.h"

UserPinDao &UserPinDao::instance()
{
    static UserPinDao dao;
    return dao;
}

std::optional<QString> UserPinDao::getPinHash(qint64 userId) const
{
    QSqlQuery query = daosql::run(QStringLiteral("SELECT pin FROM users WHERE server_id = ? LIMIT 1"), {userId});
    if (!query.next())
        return std::nullopt;
    const QVariant value = query.value(0);
    if (value.isNull())
        return std::nullopt;
    const QString text = value.toString();
    // Trimming serves the test alone; a text that passes is returned as stored.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

void UserPinDao::savePinHash(qint64 userId, const QString &pinHash, const QString &username, const QString &email,
                             const QString &role) const
{
    const QString now = format::isoTimestamp(Clock::now());
    QSqlQuery existing = daosql::run(QStringLiteral("SELECT id FROM users WHERE server_id = ? LIMIT 1"), {userId});
    if (existing.next()) {
        // An existing row keeps its name, e-mail and role: those arguments count only for a new
        // row.
        daosql::run(QStringLiteral("UPDATE users SET pin = ?, updated_at = ? WHERE server_id = ?"),
                    {pinHash, now, userId});
        return;
    }
    daosql::run(QStringLiteral("INSERT INTO users (server_id, username, email, pin, role, status, is_synced, "
                               "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, 1, ?, ?)"),
                {userId, username, email, pinHash, role, QStringLiteral("active"), now, now});
}
