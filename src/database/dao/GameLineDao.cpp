/*
 * Keeps the product lines of games as rows of "game_lines", each tied to its game by game_id.
 * add() writes one row per line, forGame() turns them back into GameProduct records, and
 * removeForGame() clears them for one game.
 */
#include "database/dao/GameLineDao.h"

#include "core/Clock.h"
#include "core/format/Format.h"
#include "core/format/Money.h"
#include "database/dao/DaoSql.h"

GameLineDao &GameLineDao::instance()
{
    static GameLineDao dao;
    return dao;
}

void GameLineDao::add(qint64 gameId, const GameProduct &line) const
{
    // A second line of the same product becomes a row of its own; quantities are not merged.
    daosql::run(
        QStringLiteral("INSERT INTO game_lines (game_id, product_id, name, quantity, unit_cost, created_at) "
                       "VALUES (?, ?, ?, ?, ?, ?)"),
        {gameId, line.productId(), line.name(), line.quantity(), line.unitCost(), format::isoTimestamp(Clock::now())});
}

QList<GameProduct> GameLineDao::forGame(qint64 gameId) const
{
    // Ordered by row id, so the lines come back in the order they were added.
    QSqlQuery query = daosql::run(QStringLiteral("SELECT product_id, name, quantity, unit_cost FROM game_lines "
                                                 "WHERE game_id = ? ORDER BY id ASC"),
                                  {gameId});
    QList<GameProduct> lines;
    while (query.next()) {
        const int quantity = query.value(2).toInt();
        const double unitCost = query.value(3).toDouble();
        // The total is not stored: it is worked out from unit cost and quantity in paisa, then
        // turned into rupees.
        lines.append(GameProduct({.productId = query.value(0).toLongLong(),
                                  .name = query.value(1).toString(),
                                  .quantity = quantity,
                                  .unitCost = unitCost,
                                  .totalCost = money::toRupees(money::linePaisa(unitCost, quantity))}));
    }
    return lines;
}

void GameLineDao::removeForGame(qint64 gameId) const
{
    daosql::run(QStringLiteral("DELETE FROM game_lines WHERE game_id = ?"), {gameId});
}

QList<qint64> GameLineDao::gamesWithLines() const
{
    // DISTINCT lists each game once: rows for games 9, 4 and 4 give 4, 9.
    QSqlQuery query = daosql::run(QStringLiteral("SELECT DISTINCT game_id FROM game_lines ORDER BY game_id ASC"));
    QList<qint64> ids;
    while (query.next())
        ids.append(query.value(0).toLongLong());
    return ids;
}
