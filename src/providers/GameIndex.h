#pragma once

#include "core/format/ExactSum.h"
#include "core/models/GameModel.h"

#include <QDate>
#include <QHash>
#include <QList>

// Answers the per-second questions of the table cards (is this table running, is
// any, what was sold today) without scanning every game. It mirrors the game list
// of GameProvider position by position; the provider reports every change it makes
// to that list here, in the same order.
//
// The answers are exactly those of a scan of the list: a day's sales are summed in
// list order, as a scan would add them, so even the rounding agrees.
class GameIndex
{
public:
    void reset(const QList<GameModel> &games);
    void prepend(const GameModel &game);
    void replace(qsizetype position, const GameModel &game);
    void removeAt(qsizetype position);

    // Some game of the table has no end time.
    bool isTableActive(qint64 tableId) const { return m_activeByTable.value(tableId) > 0; }
    // Some game has no end time.
    bool hasActiveGames() const { return m_activeTotal > 0; }
    // Sum of the total prices of the games that ended on that local date; games
    // without a total or with an end time that does not read are left out.
    double salesOn(const QDate &date) const
    {
        const auto found = m_salesByDay.constFind(date.toJulianDay());
        return found == m_salesByDay.cend() ? 0.0 : found->total();
    }

private:
    // What the questions need of one game, worked out once when it enters the list.
    struct Entry
    {
        qint64 tableId = 0;
        bool active = false;
        bool sold = false; // ended on a readable date and has a total
        qint64 day = 0; // Julian day of the end, when sold
        double total = 0;
    };

    static Entry entryOf(const GameModel &game);
    void count(const Entry &entry, int sign);
    // Adds or takes away a sold game's total on its day; true when the day was
    // summed again from the list instead.
    bool sell(const Entry &entry, int sign);
    // Sums the day again from the list, in list order.
    void resum(qint64 day);

    QList<Entry> m_entries;
    QHash<qint64, int> m_activeByTable;
    int m_activeTotal = 0;
    QHash<qint64, ExactSum> m_salesByDay;
};
