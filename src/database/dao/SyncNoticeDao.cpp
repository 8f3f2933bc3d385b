/*
 * Looks after two stores: notices, which are listed newest first or taken once, and refusals,
 * which pair a stored reason with a mark on the refused row itself. The mark decides whether a
 * refusal counts: when is_synced is no longer 2, the reason is not returned, though it stays in
 * sync_refusals. Table names are pasted into the SQL text, because a bound parameter cannot stand
 * for a table, so names from callers first pass a check against a fixed list.
 */
#include "database/dao/SyncNoticeDao.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "database/dao/DaoSql.h"

#include <stdexcept>

namespace {

// The stores whose rows can be refused; a table name is only ever one of these.
const QStringList kRefusable = {QStringLiteral("tables"),  QStringLiteral("pricelists"), QStringLiteral("expenses"),
                                QStringLiteral("members"), QStringLiteral("products"),   QStringLiteral("games")};

// A name outside the list throws before the statement that would use it is run, so refuse then
// leaves both of its tables as they were.
QString checkedTable(const QString &table)
{
    if (!kRefusable.contains(table))
        throw std::invalid_argument("not a store whose rows are refused");
    return table;
}

} // namespace

SyncNoticeDao &SyncNoticeDao::instance()
{
    static SyncNoticeDao dao;
    return dao;
}

void SyncNoticeDao::add(const QString &text) const
{
    daosql::run(QStringLiteral("INSERT INTO sync_notices (text, created_at) VALUES (?, ?)"),
                {text, format::isoTimestamp(Clock::now())});
}

QList<SyncNoticeDao::Notice> SyncNoticeDao::latest(int count) const
{
    QSqlQuery q = daosql::run(QStringLiteral("SELECT id, text, created_at FROM sync_notices ORDER BY id DESC LIMIT ?"),
                              {count});
    QList<Notice> notices;
    while (q.next())
        notices.append(Notice{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    return notices;
}

QList<SyncNoticeDao::Notice> SyncNoticeDao::takeUnshown() const
{
    QSqlQuery q = daosql::run(
        QStringLiteral("SELECT id, text, created_at FROM sync_notices WHERE shown = 0 ORDER BY id"));
    QList<Notice> notices;
    while (q.next())
        notices.append(Notice{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    // The list is ascending, so its last id bounds the update: after reading 4, 5 and 7, a notice
    // 8 added meanwhile stays unshown. An empty list has no last element, hence the check.
    if (!notices.isEmpty())
        daosql::run(QStringLiteral("UPDATE sync_notices SET shown = 1 WHERE shown = 0 AND id <= ?"),
                    {notices.last().id});
    return notices;
}

void SyncNoticeDao::refuse(const QString &table, qint64 localId, const QString &reason) const
{
    // The is_synced = 0 test leaves a row alone that is synced or already refused. The reason
    // below is stored in either case.
    daosql::run(QStringLiteral("UPDATE %1 SET is_synced = 2 WHERE id = ? AND is_synced = 0").arg(checkedTable(table)),
                {localId});
    daosql::run(QStringLiteral("INSERT OR REPLACE INTO sync_refusals (entity, local_id, reason) VALUES (?, ?, ?)"),
                {table, localId, reason});
}

// The join needs the row to exist and still be marked 2, so a reason that outlived an edit or the
// row itself gives none.
std::optional<QString> SyncNoticeDao::refusalOf(const QString &table, qint64 localId) const
{
    QSqlQuery q = daosql::run(QStringLiteral("SELECT r.reason FROM sync_refusals r JOIN %1 t ON t.id = r.local_id "
                                             "WHERE r.entity = ? AND r.local_id = ? AND t.is_synced = 2")
                                  .arg(checkedTable(table)),
                              {table, localId});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString();
}

int SyncNoticeDao::refusedCount() const
{
    int count = 0;
    for (const QString &table : kRefusable) {
        // Games are removed at once, never marked deleted.
        const QString live = table == QLatin1String("games") ? QString() : QStringLiteral(" AND is_deleted = 0");
        // The name comes from kRefusable itself, so it needs no checkedTable here.
        QSqlQuery q = daosql::run(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE is_synced = 2%2").arg(table, live));
        if (q.next())
            count += q.value(0).toInt();
    }
    return count;
}
