/*
 * Gives the synced tables one set of reads, writes and sync marks, with the table name, columns
 * and list order held per instance. Most row reads go through select, which builds the SQL and
 * turns rows into models. A row's path is told by is_synced and is_deleted: unsent live rows are
 * listed for sending and then marked synced, while deleted rows stay until they are removed for
 * good. A record key, once stored, keeps a row's identity when its server id is dropped.
 */
#include "database/dao/SyncedRowDao.h"

#include "core/network/IdempotencyKey.h"

#include "core/models/ExpenseModel.h"
#include "core/models/MemberModel.h"
#include "core/models/PriceListModel.h"
#include "core/models/ProductModel.h"
#include "core/models/TableModel.h"
#include "database/dao/DaoSql.h"

template <typename Model>
SyncedRowDao<Model>::SyncedRowDao(QString table, QStringList columns, QString listOrder)
    : m_table(std::move(table))
    , m_columns(std::move(columns))
    , m_listOrder(std::move(listOrder))
{}

// where and orderBy go into the SQL as text and just args is bound, so outside values belong in
// args. A limit of 0 or less means no LIMIT.
template <typename Model>
QList<Model> SyncedRowDao<Model>::select(const QString &where, const QVariantList &args, const QString &orderBy,
                                         int limit) const
{
    QString sql = QStringLiteral("SELECT * FROM %1").arg(m_table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    if (limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(limit);
    QSqlQuery query = daosql::run(sql, args);
    QList<Model> records;
    for (const QVariantMap &row : daosql::rows(query))
        records.append(Model::fromJson(row));
    return records;
}

template <typename Model>
QList<Model> SyncedRowDao<Model>::getAll() const
{
    return select(QStringLiteral("is_deleted = 0"), {}, m_listOrder);
}

template <typename Model>
std::optional<Model> SyncedRowDao<Model>::getByServerId(qint64 serverId) const
{
    const auto found = select(QStringLiteral("server_id = ? AND is_deleted = 0"), {serverId}, QStringLiteral("id ASC"),
                              1);
    return found.isEmpty() ? std::nullopt : std::optional<Model>(found.first());
}

// Returns deleted rows too; getLiveById is the one that leaves them out.
template <typename Model>
std::optional<Model> SyncedRowDao<Model>::getById(qint64 id) const
{
    const auto found = select(QStringLiteral("id = ?"), {id}, {}, 1);
    return found.isEmpty() ? std::nullopt : std::optional<Model>(found.first());
}

template <typename Model>
std::optional<Model> SyncedRowDao<Model>::getLiveById(qint64 id) const
{
    const auto found = select(QStringLiteral("id = ? AND is_deleted = 0"), {id}, {}, 1);
    return found.isEmpty() ? std::nullopt : std::optional<Model>(found.first());
}

// A live row goes before a deleted one, then the lowest id: with row 4 deleted and row 9 live
// under the same server id, the answer is 9. A deleted row is still returned when there is no live
// one.
template <typename Model>
std::optional<qint64> SyncedRowDao<Model>::localIdOf(qint64 serverId) const
{
    QSqlQuery query = daosql::run(
        QStringLiteral("SELECT id FROM %1 WHERE server_id = ? ORDER BY is_deleted ASC, id ASC LIMIT 1").arg(m_table),
        {serverId});
    if (!query.next())
        return std::nullopt;
    return query.value(0).toLongLong();
}

// The lookup sees live rows alone, so a record whose server id sits on a deleted row becomes a new
// row and the deleted one is left as it is.
template <typename Model>
qint64 SyncedRowDao<Model>::insert(const Model &record) const
{
    if (record.serverId()) {
        if (const auto existing = getByServerId(*record.serverId())) {
            updateRow(record, *existing->id(), false);
            return *existing->id();
        }
    }
    return insertNew(record);
}

// The record's own id is dropped so that it cannot decide the new row's id, and is_deleted is
// forced to 0, so the row starts out live.
template <typename Model>
qint64 SyncedRowDao<Model>::insertNew(const Model &record) const
{
    QVariantMap map = record.toJson();
    map.remove(QStringLiteral("id"));
    map.insert(QStringLiteral("is_deleted"), 0);
    return daosql::insertOrReplace(m_table, m_columns, map);
}

// The id argument overrides the one in the record, which may be absent or differ when the row was
// found by server id. Without revive, this method does not set is_deleted itself.
template <typename Model>
void SyncedRowDao<Model>::updateRow(const Model &record, qint64 id, bool revive) const
{
    QVariantMap map = record.toJson();
    map.insert(QStringLiteral("id"), id);
    if (revive)
        map.insert(QStringLiteral("is_deleted"), 0);
    daosql::updateById(m_table, m_columns, map, id);
}

// A record without a local id names no row, so nothing is written and no error is raised.
template <typename Model>
void SyncedRowDao<Model>::update(const Model &record) const
{
    if (!record.id())
        return;
    updateRow(record, *record.id(), false);
}

template <typename Model>
void SyncedRowDao<Model>::markSynced(qint64 id, qint64 serverId) const
{
    daosql::run(QStringLiteral("UPDATE %1 SET server_id = ?, is_synced = 1 WHERE id = ?").arg(m_table), {serverId, id});
}

// Unlike markSynced it leaves is_synced as it is, so a row with unsent changes stays in
// getUnsynced although its server id is now known.
template <typename Model>
void SyncedRowDao<Model>::recordServerId(qint64 id, qint64 serverId) const
{
    daosql::run(QStringLiteral("UPDATE %1 SET server_id = ? WHERE id = ?").arg(m_table), {serverId, id});
}

// Rows marked 2 are refused ones and are left out until something sets them back to 0.
template <typename Model>
QList<Model> SyncedRowDao<Model>::getUnsynced() const
{
    return select(QStringLiteral("is_synced = 0 AND is_deleted = 0"), {});
}

// The row stays in the table so that the deletion can still be sent; resetting is_synced to 0 also
// lifts a refused mark.
template <typename Model>
void SyncedRowDao<Model>::softDelete(qint64 id) const
{
    daosql::run(QStringLiteral("UPDATE %1 SET is_deleted = 1, is_synced = 0 WHERE id = ?").arg(m_table), {id});
}

template <typename Model>
void SyncedRowDao<Model>::hardDelete(qint64 id) const
{
    daosql::run(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(m_table), {id});
}

// Together with getDeletedUnsent this splits the deleted rows by server id: those with one are
// known to the service, those without have no id there to delete by.
template <typename Model>
QList<Model> SyncedRowDao<Model>::getPendingDeletes() const
{
    return select(QStringLiteral("is_deleted = 1 AND server_id IS NOT NULL"), {});
}

template <typename Model>
QList<Model> SyncedRowDao<Model>::getDeletedUnsent() const
{
    return select(QStringLiteral("is_deleted = 1 AND server_id IS NULL"), {});
}

// Makes the row count as unsent again. COALESCE keeps a record key that is already stored, so
// repeated calls do not change it; otherwise the key made from entity and id is fixed now.
template <typename Model>
void SyncedRowDao<Model>::forgetServerId(qint64 id, const QString &entity) const
{
    daosql::run(QStringLiteral("UPDATE %1 SET server_id = NULL, is_synced = 0, record_key = COALESCE(record_key, ?) "
                               "WHERE id = ?")
                    .arg(m_table),
                {idempotency::keyFor(entity, id), id});
}

// Judges by the stored record key, not by server_id, which forgetServerId has cleared by then. A
// row that does not exist gives false.
template <typename Model>
bool SyncedRowDao<Model>::wasOnService(qint64 id) const
{
    QSqlQuery q = daosql::run(QStringLiteral("SELECT record_key IS NOT NULL FROM %1 WHERE id = ?").arg(m_table), {id});
    return q.next() && q.value(0).toBool();
}

// A missing or empty stored key falls back to the one made from entity and id. That fallback is
// not saved, so wasOnService gives the same answer after this call as before.
template <typename Model>
QString SyncedRowDao<Model>::recordKeyOf(qint64 id, const QString &entity) const
{
    QSqlQuery q = daosql::run(QStringLiteral("SELECT record_key FROM %1 WHERE id = ?").arg(m_table), {id});
    if (q.next() && !q.value(0).isNull() && !q.value(0).toString().isEmpty())
        return q.value(0).toString();
    return idempotency::keyFor(entity, id);
}

template <typename Model>
void SyncedRowDao<Model>::setRecordKey(qint64 id, const QString &key) const
{
    if (key.isEmpty())
        return;
    daosql::run(QStringLiteral("UPDATE %1 SET record_key = ? WHERE id = ?").arg(m_table), {key, id});
}

// An empty key is turned away first, since it would otherwise match a row whose record_key holds
// empty text. Deleted rows are searched too.
template <typename Model>
std::optional<qint64> SyncedRowDao<Model>::idWithRecordKey(const QString &key) const
{
    if (key.isEmpty())
        return std::nullopt;
    QSqlQuery q =
        daosql::run(QStringLiteral("SELECT id FROM %1 WHERE record_key = ? ORDER BY id LIMIT 1").arg(m_table), {key});
    if (!q.next())
        return std::nullopt;
    return q.value(0).toLongLong();
}

// The method bodies are in this source file, so other files can link just against the models
// instantiated here; a new synced model needs its own line.
template class SyncedRowDao<TableModel>;
template class SyncedRowDao<PriceListModel>;
template class SyncedRowDao<MemberModel>;
template class SyncedRowDao<ProductModel>;
template class SyncedRowDao<ExpenseModel>;
