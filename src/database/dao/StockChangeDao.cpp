/*
 * Keeps a ledger of signed stock moves: a move is added as pending, marked sent or refused later,
 * and read back in lists or as a pending sum. Adding takes an insert and an update, since the
 * final key contains the row id. Rows are not deleted here, so a product's list also holds moves
 * that are long settled.
 */
#include "database/dao/StockChangeDao.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "core/network/IdempotencyKey.h"
#include "database/dao/DaoSql.h"

#include <QUuid>

namespace {

// changesOf reads these columns by position, so the order here and the indexes there must change
// together.
const QString kColumns = QStringLiteral("id, product_id, kind, quantity, game_id, idempotency_key");

QList<StockChangeDao::Change> changesOf(QSqlQuery &query)
{
    QList<StockChangeDao::Change> changes;
    while (query.next()) {
        StockChangeDao::Change c;
        c.id = query.value(0).toLongLong();
        c.productId = query.value(1).toLongLong();
        c.kind = query.value(2).toString();
        c.quantity = query.value(3).toInt();
        // A NULL would convert to 0 and pass for a game id; the move is left without a game
        // instead.
        if (!query.value(4).isNull())
            c.gameId = query.value(4).toLongLong();
        c.idempotencyKey = query.value(5).toString();
        changes.append(c);
    }
    return changes;
}

} // namespace

StockChangeDao &StockChangeDao::instance()
{
    static StockChangeDao dao;
    return dao;
}

qint64 StockChangeDao::add(qint64 productId, const QString &kind, int quantity, std::optional<qint64> gameId) const
{
    // The key names the row, which has no id before it is written: a unique stand-in
    // first, the key in the same breath (the caller's transaction holds both).
    QSqlQuery inserted = daosql::run(
        QStringLiteral("INSERT INTO stock_changes (product_id, kind, quantity, game_id, idempotency_key, state, "
                       "created_at) VALUES (?, ?, ?, ?, ?, 'pending', ?)"),
        {productId, kind, quantity, gameId ? QVariant(*gameId) : QVariant(QMetaType::fromType<qint64>()),
         QUuid::createUuid().toString(QUuid::WithoutBraces), format::isoTimestamp(Clock::now())});
    // The id goes into both the key and the WHERE, so it is read from the insert before the update
    // runs: row 12 gets the key made of "stock_change" and 12.
    const qint64 id = inserted.lastInsertId().toLongLong();
    daosql::run(QStringLiteral("UPDATE stock_changes SET idempotency_key = ? WHERE id = ?"),
                {idempotency::keyFor(QStringLiteral("stock_change"), id), id});
    return id;
}

QList<StockChangeDao::Change> StockChangeDao::pending() const
{
    QSqlQuery query = daosql::run(
        QStringLiteral("SELECT %1 FROM stock_changes WHERE state = 'pending' ORDER BY id ASC").arg(kColumns));
    return changesOf(query);
}

// A pending receipt of 10 with pending sales of -3 and -2 gives 5; once the receipt is marked
// sent, the sum is -5. With no pending moves the COALESCE gives 0.
qint64 StockChangeDao::pendingSum(qint64 productId) const
{
    QSqlQuery query = daosql::run(QStringLiteral("SELECT COALESCE(SUM(quantity), 0) FROM stock_changes "
                                                 "WHERE product_id = ? AND state = 'pending'"),
                                  {productId});
    return query.next() ? query.value(0).toLongLong() : 0;
}

void StockChangeDao::markSent(qint64 id) const
{
    daosql::run(QStringLiteral("UPDATE stock_changes SET state = 'sent', reason = NULL WHERE id = ?"), {id});
}

// A refused move leaves pendingSum at once, so a stock figure worked out from that sum before is
// out of date after this call.
void StockChangeDao::markRefused(qint64 id, const QString &reason) const
{
    daosql::run(QStringLiteral("UPDATE stock_changes SET state = 'refused', reason = ? WHERE id = ?"), {reason, id});
}

// Change has no state field, so the result does not tell which moves are pending, sent or refused.
QList<StockChangeDao::Change> StockChangeDao::forProduct(qint64 productId) const
{
    QSqlQuery query = daosql::run(
        QStringLiteral("SELECT %1 FROM stock_changes WHERE product_id = ? ORDER BY id ASC").arg(kColumns), {productId});
    return changesOf(query);
}
