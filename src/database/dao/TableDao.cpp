/*
 * Keeps a table's row in place while an unfinished game names it, where a plain delete would leave
 * the game without its table. hardDelete() marks such a row as kept and deletes the rest, insert()
 * takes a kept row back when a record with its service id arrives, and insertKept() makes one
 * directly. The state lives in the row's is_deleted column, so the methods share nothing but the
 * database.
 */
#include "database/dao/TableDao.h"

#include "database/dao/DaoSql.h"

#include <QtDebug>

namespace {

constexpr int kKept = 2;

} // namespace

TableDao &TableDao::instance()
{
    static TableDao dao;
    return dao;
}

TableDao::TableDao()
    : SyncedRowDao(QStringLiteral("tables"),
                   {QStringLiteral("id"), QStringLiteral("server_id"), QStringLiteral("snooker_club_id"),
                    QStringLiteral("table_name"), QStringLiteral("default_minutes"), QStringLiteral("created_at"),
                    QStringLiteral("updated_at"), QStringLiteral("is_synced"), QStringLiteral("is_deleted")},
                   QStringLiteral("id ASC"))
{}

qint64 TableDao::insert(const TableModel &record) const
{
    // A row that getByServerId() finds goes to the base insert; a kept row is looked for only when
    // there is none.
    if (record.serverId() && !getByServerId(*record.serverId())) {
        QSqlQuery kept = daosql::run(QStringLiteral("SELECT id FROM tables WHERE server_id = ? AND is_deleted = ? "
                                                    "ORDER BY id ASC LIMIT 1"),
                                     {*record.serverId(), kKept});
        if (kept.next()) {
            const qint64 id = kept.value(0).toLongLong();
            // The kept row is reused, so games that name its local id still find it: if row 7 is
            // kept with service id 40, a record with id 40 updates row 7 and returns 7.
            updateRow(record, id, true);
            return id;
        }
    }
    return SyncedRowDao::insert(record);
}

void TableDao::hardDelete(qint64 id) const
{
    // One statement each, so that a game started between the two cannot lose its table.
    daosql::run(QStringLiteral("UPDATE tables SET is_deleted = ?, is_synced = 1 WHERE id = ? AND EXISTS "
                               "(SELECT 1 FROM games WHERE games.table_id = tables.id AND games.end_time IS NULL)"),
                {kKept, id});
    // The condition spares a row that the UPDATE has just marked.
    QSqlQuery removed = daosql::run(QStringLiteral("DELETE FROM tables WHERE id = ? AND is_deleted <> ?"), {id, kKept});
    if (removed.numRowsAffected() == 0)
        qDebug().noquote() << QStringLiteral("[SYNC] table %1 is kept: a game still runs on it").arg(id);
}

QList<TableModel> TableDao::getKeptWithRunningGame() const
{
    return select(QStringLiteral("is_deleted = ? AND EXISTS (SELECT 1 FROM games WHERE games.table_id = tables.id "
                                 "AND games.end_time IS NULL)"),
                  {kKept}, QStringLiteral("id ASC"));
}

void TableDao::revive(qint64 id) const
{
    // Only a pending delete (1) is undone; a kept row (2) stays out of the lists.
    daosql::run(QStringLiteral("UPDATE tables SET is_deleted = 0 WHERE id = ? AND is_deleted = 1"), {id});
}

qint64 TableDao::insertKept(qint64 serverId, qint64 clubId) const
{
    QSqlQuery query = daosql::run(
        QStringLiteral("INSERT INTO tables (server_id, snooker_club_id, table_name, is_synced, is_deleted) "
                       "VALUES (?, ?, ?, 1, ?)"),
        {serverId, clubId, QStringLiteral("Table #%1").arg(serverId), kKept});
    return query.lastInsertId().toLongLong();
}
