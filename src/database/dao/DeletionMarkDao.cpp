/*
 * Keeps a table of marks for deleted records, whose state lies in two columns. A mark from add()
 * is open; claim() gives it a server_id, found() then lists it, and confirm() stamps confirmed_at.
 * closeUnfound() stamps the marks that were not claimed, and pruneConfirmed() later removes
 * stamped ones.
 */
#include "database/dao/DeletionMarkDao.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "database/dao/DaoSql.h"

DeletionMarkDao &DeletionMarkDao::instance()
{
    static DeletionMarkDao dao;
    return dao;
}

void DeletionMarkDao::add(const QString &entity, const QString &key) const
{
    // OR IGNORE leaves a clashing older mark as it is, with its creation time and state.
    daosql::run(
        QStringLiteral("INSERT OR IGNORE INTO deletion_marks (entity, record_key, created_at) VALUES (?, ?, ?)"),
        {entity, key, format::isoTimestamp(Clock::now())});
}

void DeletionMarkDao::addConfirmed(const QString &entity, const QString &key) const
{
    // claim() refuses an empty key, so such a mark could not be matched.
    if (key.isEmpty())
        return;
    const QString now = format::isoTimestamp(Clock::now());
    daosql::run(QStringLiteral("INSERT OR REPLACE INTO deletion_marks (entity, record_key, created_at, confirmed_at) "
                               "VALUES (?, ?, ?, ?)"),
                {entity, key, now, now});
}

void DeletionMarkDao::confirm(qint64 id) const
{
    daosql::run(QStringLiteral("UPDATE deletion_marks SET confirmed_at = ? WHERE id = ?"),
                {format::isoTimestamp(Clock::now()), id});
}

void DeletionMarkDao::pruneConfirmed(int days) const
{
    // With days = 30, a mark confirmed 31 days ago goes and one from 29 days ago stays.
    daosql::run(QStringLiteral("DELETE FROM deletion_marks WHERE confirmed_at IS NOT NULL AND confirmed_at < ?"),
                {format::isoTimestamp(Clock::now().addDays(-days))});
}

// Returns true when the key belongs to a marked record. The lookup ignores the entity, so a key
// must be distinct across entities.
bool DeletionMarkDao::claim(const QString &key, qint64 serverId) const
{
    if (key.isEmpty())
        return false;
    QSqlQuery q = daosql::run(QStringLiteral("SELECT id FROM deletion_marks WHERE record_key = ?"), {key});
    if (!q.next())
        return false;
    // A confirmed deletion found again (the service went back to a backup) is sent again.
    daosql::run(QStringLiteral("UPDATE deletion_marks SET server_id = ?, confirmed_at = NULL WHERE id = ?"),
                {serverId, q.value(0)});
    return true;
}

QList<DeletionMarkDao::Mark> DeletionMarkDao::found(const QString &entity) const
{
    QSqlQuery q = daosql::run(QStringLiteral("SELECT id, server_id FROM deletion_marks WHERE entity = ? AND "
                                             "server_id IS NOT NULL AND confirmed_at IS NULL ORDER BY id"),
                              {entity});
    QList<Mark> marks;
    while (q.next())
        marks.append(Mark{q.value(0).toLongLong(), q.value(1).toLongLong()});
    return marks;
}

qint64 DeletionMarkDao::newest(const QString &entity) const
{
    QSqlQuery q = daosql::run(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM deletion_marks WHERE entity = ?"),
                              {entity});
    // With no marks the result is 0.
    return q.next() ? q.value(0).toLongLong() : 0;
}

// With upTo read from newest() beforehand, marks added since then have higher ids and stay open.
void DeletionMarkDao::closeUnfound(const QString &entity, qint64 upTo) const
{
    daosql::run(QStringLiteral("UPDATE deletion_marks SET confirmed_at = ? WHERE entity = ? AND id <= ? AND "
                               "server_id IS NULL AND confirmed_at IS NULL"),
                {format::isoTimestamp(Clock::now()), entity, upTo});
}

void DeletionMarkDao::drop(qint64 id) const
{
    daosql::run(QStringLiteral("DELETE FROM deletion_marks WHERE id = ?"), {id});
}
