#include "Idempotency.h"

#include "Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace idempotency {

std::optional<QString> keyOf(const Request &r)
{
    const QByteArray raw = r.header("idempotency-key").trimmed();
    if (raw.isEmpty())
        return std::nullopt;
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

const QStringList &keyedTables()
{
    static const QStringList tables = {QStringLiteral("tables"),   QStringLiteral("pricelists"),
                                       QStringLiteral("products"), QStringLiteral("expenses"),
                                       QStringLiteral("members"),  QStringLiteral("member_ledger"),
                                       QStringLiteral("games")};
    return tables;
}

bool addKeyColumns(const Database &db, QString *error)
{
    for (const QString &table : keyedTables()) {
        QSqlQuery info(db.handle());
        if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
            if (error)
                *error = QStringLiteral("cannot read the columns of %1: %2").arg(table, info.lastError().text());
            return false;
        }
        bool present = false;
        while (info.next())
            present = present || info.value(1).toString() == QLatin1String("idempotency_key");
        QSqlQuery q(db.handle());
        if (!present && !q.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN idempotency_key TEXT").arg(table))) {
            if (error)
                *error = QStringLiteral("cannot add the key column to %1: %2").arg(table, q.lastError().text());
            return false;
        }
        // NULLs never collide in a unique index: records made without a key are free.
        if (!q.exec(QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1_club_key ON %1(club_id, idempotency_key)")
                        .arg(table))) {
            if (error)
                *error = QStringLiteral("cannot index the keys of %1: %2").arg(table, q.lastError().text());
            return false;
        }
    }
    return true;
}

} // namespace idempotency
