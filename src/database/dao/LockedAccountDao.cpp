/*
 * Reads, checks, replaces and clears the single account lock, turning a failed statement into a
 * DatabaseError. The check goes through the same read as the getter, so both judge by the same
 * row. Replacing the lock deletes and inserts on one connection inside a transaction, while
 * clearing is a lone delete. Nothing is cached here: the table is read again on each call.
 */
#include "database/dao/LockedAccountDao.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "database/db/DatabaseError.h"
#include "database/db/DatabaseHelper.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// The word in what goes into the error text, so the message tells which statement failed.
void run(QSqlQuery &query, const char *what)
{
    if (!query.exec())
        throw DatabaseError(
            QStringLiteral("[DB] locked_account %1 failed: %2").arg(QLatin1String(what), query.lastError().text()));
}

void deleteAll(QSqlDatabase &db)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("DELETE FROM locked_account"));
    run(query, "delete");
}

} // namespace

LockedAccountDao &LockedAccountDao::instance()
{
    static LockedAccountDao dao;
    return dao;
}

std::optional<QVariantMap> LockedAccountDao::getLockedAccount()
{
    QSqlDatabase db = DatabaseHelper::instance().database();
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT id, email, user_id, locked_at FROM locked_account LIMIT 1"));
    run(query, "query");
    if (!query.next())
        return std::nullopt;
    const QSqlRecord record = query.record();
    QVariantMap row;
    // The map's keys are the column names of the SELECT, so isAccountAllowed depends on email and
    // user_id staying in that list.
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i), query.value(i));
    return row;
}

bool LockedAccountDao::isAccountAllowed(const QString &email, qint64 userId)
{
    const std::optional<QVariantMap> lock = getLockedAccount();
    if (!lock)
        return true;
    if (lock->value(QStringLiteral("email")).toString() != email)
        return false;
    return lock->value(QStringLiteral("user_id")).toLongLong() == userId;
}

void LockedAccountDao::saveLockedAccount(const QString &email, qint64 userId)
{
    QSqlDatabase db = DatabaseHelper::instance().database();
    // One transaction: a failed insert must not leave the device without its lock.
    if (!db.transaction())
        throw DatabaseError(
            QStringLiteral("[DB] locked_account: cannot begin a transaction: %1").arg(db.lastError().text()));
    try {
        // Deleting first keeps the table at one row. It has to run on this same db, so that the
        // rollback below can bring the old lock back.
        deleteAll(db);
        QSqlQuery insert(db);
        insert.prepare(QStringLiteral("INSERT INTO locked_account (email, user_id, locked_at) VALUES (?, ?, ?)"));
        insert.addBindValue(email);
        insert.addBindValue(userId);
        insert.addBindValue(format::isoTimestamp(Clock::now()));
        run(insert, "insert");
        if (!db.commit())
            throw DatabaseError(QStringLiteral("[DB] locked_account: commit failed: %1").arg(db.lastError().text()));
    } catch (...) {
        // Reached by a failed commit as well as by a failed statement; the caller still gets the
        // original exception.
        db.rollback();
        throw;
    }
}

void LockedAccountDao::clearLockedAccount()
{
    QSqlDatabase db = DatabaseHelper::instance().database();
    deleteAll(db);
}
