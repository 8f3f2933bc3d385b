#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The games played on one table since its current session began: element i of
// every list describes the i-th game. Kept in memory by GameProvider and saved as
// one JSON text per table so that a running session survives a restart.
struct TableSession
{
    QStringList types; // game type of each game, in play order
    double cost = 0; // sum of the rates of all games
    int count = 0; // number of games
    QStringList startTimes; // game time form, local
    QList<std::optional<QString>> endTimes; // absent while that game runs
    QStringList modes; // "Single" or "Double"
    QList<double> gameCosts; // rate of each game

    // The saved form: the seven keys in the order "types", "cost", "count",
    // "startTimes", "endTimes", "modes", "gameCosts".
    QString toJsonText() const;
    // Reads a saved form leniently: a missing or wrong-typed key takes its
    // default, a "gameCosts" element that is no number reads 0. None when the
    // text is not a JSON object at all.
    static std::optional<TableSession> fromJsonText(const QString &text);

    bool operator==(const TableSession &) const = default;
};
