#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The statements shared by the stores whose rows carry the sync flags and a soft
// delete (tables, price lists, members, products, expenses). Model is the record
// type; it is read from a row with fromJson and written with toJson.
//
// Row states: created here (no server id, unsynced), changed here (server id,
// unsynced), synced, refused by the service (is_synced 2, until edited), and pending
// delete (is_deleted 1, server id). Soft-deleted rows are left out of every list but
// getPendingDeletes() and getDeletedUnsent().
//
// Statement failures throw DatabaseError; a row that no longer reads as a record
// throws RecordReadError.
template <typename Model>
class SyncedRowDao
{
public:
    // Live rows, in the store's list order.
    QList<Model> getAll() const;
    std::optional<Model> getByServerId(qint64 serverId) const;
    // Deleted rows included: the stores use it to see a row's current state.
    std::optional<Model> getById(qint64 id) const;
    // The row only while it is not deleted.
    std::optional<Model> getLiveById(qint64 id) const;
    // The local id of the row that holds a service id, whatever its state (a live row
    // first): what a record of the service naming that id names here.
    std::optional<qint64> localIdOf(qint64 serverId) const;
    // A record that carries a server id already held by a live row updates that
    // row; anything else becomes a new row. Returns the row id.
    qint64 insert(const Model &record) const;
    void update(const Model &record) const;
    void markSynced(qint64 id, qint64 serverId) const;
    // Only the service's id, for a row that changed again while its create was
    // on the way: it stays unsynced so that the change is sent too.
    void recordServerId(qint64 id, qint64 serverId) const;
    QList<Model> getUnsynced() const;
    void softDelete(qint64 id) const;
    void hardDelete(qint64 id) const;
    QList<Model> getPendingDeletes() const;
    // Rows deleted here that the service never answered for (no service id).
    QList<Model> getDeletedUnsent() const;
    // The service no longer has the row's record: it is to be created there again, under
    // the key it was first made with (kept on the row from now on: the record existed).
    void forgetServerId(qint64 id, const QString &entity) const;
    // Whether the row's record was ever made on the service (a key is kept for it).
    bool wasOnService(qint64 id) const;
    // The key the row's record is created under: the one it came with from another
    // counter, or this device's own for `entity`.
    QString recordKeyOf(qint64 id, const QString &entity) const;
    // Keeps the key a pulled record came with (none: made here).
    void setRecordKey(qint64 id, const QString &key) const;
    // The row that holds that key from another counter, if any.
    std::optional<qint64> idWithRecordKey(const QString &key) const;

    QString tableName() const { return m_table; }

protected:
    SyncedRowDao(QString table, QStringList columns, QString listOrder);

    QList<Model> select(const QString &where, const QVariantList &args, const QString &orderBy = {},
                        int limit = 0) const;
    // A new row from the record's map, without its id and not deleted.
    qint64 insertNew(const Model &record) const;
    void updateRow(const Model &record, qint64 id, bool revive) const;

private:
    QString m_table;
    QStringList m_columns;
    QString m_listOrder;
};
