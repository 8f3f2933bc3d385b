/*
 * Runs SQL on the shared connection and turns driver errors into DatabaseError. The helpers for
 * reading and writing build on run(), and the writers take names and values from columnsOf() in
 * one order, so each value meets its own marker. Transactions are plain statements on the same
 * connection, so whatever runs between begin() and commit() belongs to them.
 */
#include "database/dao/DaoSql.h"

#include "database/db/DatabaseError.h"
#include "database/db/DatabaseHelper.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

namespace daosql {

QSqlQuery run(const QString &sql, const QVariantList &args)
{
    QSqlQuery query(DatabaseHelper::instance().database());
    // Rows are read once, front to back: without this the driver keeps a copy of
    // every row it has handed out.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw DatabaseError(QStringLiteral("[DB] Cannot prepare \"%1\": %2").arg(sql, query.lastError().text()));
    // Binding is by position: the first value goes to the first ? in the text.
    for (const QVariant &arg : args)
        query.addBindValue(arg);
    if (!query.exec())
        throw DatabaseError(QStringLiteral("[DB] \"%1\" failed: %2").arg(sql, query.lastError().text()),
                            query.lastError().databaseText());
    return query;
}

// Reads from the query's current position to its end. The query is forward-only, so rows fetched
// before the call are not in the result.
QList<QVariantMap> rows(QSqlQuery &query)
{
    QList<QVariantMap> result;
    // The column names are the same for every row: asked once, not per row.
    const QSqlRecord record = query.record();
    QStringList names;
    for (int i = 0; i < record.count(); ++i)
        names.append(record.fieldName(i));
    while (query.next()) {
        QVariantMap row;
        for (int i = 0; i < names.size(); ++i)
            row.insert(names.at(i), query.value(i));
        result.append(row);
    }
    return result;
}

QString placeholders(qsizetype count)
{
    QStringList marks;
    marks.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        marks.append(QStringLiteral("?"));
    return marks.join(QLatin1Char(','));
}

QList<QPair<QString, QVariant>> columnsOf(const QVariantMap &map, const QStringList &columns)
{
    QList<QPair<QString, QVariant>> entries;
    for (const QString &column : columns) {
        const auto it = map.constFind(column);
        // A key present with a null value is kept and written as NULL; an absent key leaves its
        // column out of the statement.
        if (it != map.constEnd())
            entries.append({column, it.value()});
    }
    return entries;
}

// When a unique key clashes, SQLite deletes the old row first, so columns missing from the map get
// their defaults, not their former values.
qint64 insertOrReplace(const QString &table, const QStringList &columns, const QVariantMap &map)
{
    const auto entries = columnsOf(map, columns);
    QStringList names;
    QVariantList values;
    for (const auto &[name, value] : entries) {
        names.append(name);
        values.append(value);
    }
    QSqlQuery query = run(QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (%3)")
                              .arg(table, names.join(QStringLiteral(", ")), placeholders(names.size())),
                          values);
    return query.lastInsertId().toLongLong();
}

void updateById(const QString &table, const QStringList &columns, const QVariantMap &map, qint64 id)
{
    QStringList sets;
    QVariantList values;
    for (const auto &[name, value] : columnsOf(map, columns)) {
        if (name == QLatin1String("id"))
            continue;
        if (name == QLatin1String("server_id"))
            sets.append(QStringLiteral("server_id = COALESCE(?, server_id)"));
        else
            sets.append(name + QStringLiteral(" = ?"));
        values.append(value);
    }
    // An UPDATE with an empty SET list would be a syntax error.
    if (sets.isEmpty())
        return;
    // Bound last, because its ? follows the SET list.
    values.append(id);
    run(QStringLiteral("UPDATE %1 SET %2 WHERE id = ?").arg(table, sets.join(QStringLiteral(", "))), values);
}

ChangeStamp changeStamp()
{
    ChangeStamp stamp;
    QSqlDatabase db = DatabaseHelper::instance().database();
    stamp.path = db.databaseName();
    const QVariant handle = db.driver()->handle();
    // The driver's handle holds the connection's pointer. It tells a reopened connection from the
    // old one, whose count may by chance be equal.
    if (handle.isValid() && handle.data())
        stamp.connection = reinterpret_cast<quintptr>(*static_cast<void *const *>(handle.constData()));
    QSqlQuery query = run(QStringLiteral("SELECT total_changes()"));
    stamp.changes = query.next() ? query.value(0).toLongLong() : -1;
    return stamp;
}

void begin()
{
    // IMMEDIATE asks for the write lock at once, so a locked database fails here and not halfway
    // through the work. SQLite does not nest transactions: a second begin() before the end throws.
    run(QStringLiteral("BEGIN IMMEDIATE"));
}

void commit()
{
    run(QStringLiteral("COMMIT"));
}

void rollback()
{
    // Called on the way out of a failure: a second failure here must not hide the first.
    QSqlQuery(DatabaseHelper::instance().database()).exec(QStringLiteral("ROLLBACK"));
}

} // namespace daosql
