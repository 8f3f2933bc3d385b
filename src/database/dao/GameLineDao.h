#pragma once

#include "core/models/GameProduct.h"

#include <QList>

// SQL of the "game_lines" table: the canteen lines of a running game, written in
// the same transaction as the stock they take out (the caller's), and moved into
// the game's "products" when it ends.
class GameLineDao
{
public:
    static GameLineDao &instance();

    void add(qint64 gameId, const GameProduct &line) const;
    // The game's lines in the order they were sold.
    QList<GameProduct> forGame(qint64 gameId) const;
    void removeForGame(qint64 gameId) const;
    // Games that still have lines, by local id.
    QList<qint64> gamesWithLines() const;

    GameLineDao(const GameLineDao &) = delete;
    GameLineDao &operator=(const GameLineDao &) = delete;

private:
    GameLineDao() = default;
};
