#pragma once

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

// Statement helpers shared by the data-access objects. Every value travels as a
// bound parameter; the only text put into a statement is a table or column name,
// and those come from the DAO's own fixed list, never from a record's map.
namespace daosql {

// Prepares and runs one statement on the shared connection with the values bound
// in order. Throws DatabaseError carrying the driver's message when it fails.
QSqlQuery run(const QString &sql, const QVariantList &args = {});

// Every row of an executed SELECT, keyed by column name; NULL stays a null value.
QList<QVariantMap> rows(QSqlQuery &query);

// "?,?,?" for a list of that many values.
QString placeholders(qsizetype count);

// The entries of the map whose key is one of the table's columns, in the table's
// column order. Keys the table does not have are dropped.
QList<QPair<QString, QVariant>> columnsOf(const QVariantMap &map, const QStringList &columns);

// INSERT OR REPLACE of the map's known columns; returns the new row id.
qint64 insertOrReplace(const QString &table, const QStringList &columns, const QVariantMap &map);

// UPDATE of the map's known columns (but "id") where "id = ?". A row's service id
// is never cleared by an update: a record copied before the service answered
// carries none, and writing that back would make the row look new again.
void updateById(const QString &table, const QStringList &columns, const QVariantMap &map, qint64 id);

// Names one state of the shared connection's data: it changes with every row
// this connection inserts, updates or deletes, and with a new connection. Equal
// stamps mean nothing was written in between.
struct ChangeStamp
{
    QString path;
    quintptr connection = 0;
    qint64 changes = -1;

    bool operator==(const ChangeStamp &) const = default;
};
ChangeStamp changeStamp();

// One write of the store, all of it or nothing: BEGIN IMMEDIATE, then COMMIT when fn
// returns, ROLLBACK when it throws (and the exception goes on).
void begin();
void commit();
void rollback();
template <typename Fn>
void inTransaction(Fn &&fn)
{
    begin();
    try {
        fn();
        commit();
    } catch (...) {
        rollback();
        throw;
    }
}

} // namespace daosql
