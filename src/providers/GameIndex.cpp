#include "providers/GameIndex.h"

#include "core/format/Format.h"

GameIndex::Entry GameIndex::entryOf(const GameModel &game)
{
    Entry entry;
    entry.tableId = game.tableId();
    entry.active = !game.endTime().has_value();
    if (game.endTime() && game.totalPrice()) {
        if (const auto end = format::parseGameTime(*game.endTime())) {
            entry.sold = true;
            entry.day = end->toLocalTime().date().toJulianDay();
            entry.total = *game.totalPrice();
        }
    }
    return entry;
}

void GameIndex::count(const Entry &entry, int sign)
{
    if (!entry.active)
        return;
    m_activeTotal += sign;
    int &n = m_activeByTable[entry.tableId];
    n += sign;
    if (n == 0)
        m_activeByTable.remove(entry.tableId);
}

void GameIndex::resum(qint64 day)
{
    double sum = 0;
    bool any = false;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.sold && entry.day == day) {
            sum += entry.total;
            any = true;
        }
    }
    if (any)
        m_salesByDay.insert(day, sum);
    else
        m_salesByDay.remove(day);
}

void GameIndex::reset(const QList<GameModel> &games)
{
    m_entries.clear();
    m_entries.reserve(games.size());
    m_activeByTable.clear();
    m_activeTotal = 0;
    m_salesByDay.clear();
    for (const GameModel &game : games) {
        const Entry entry = entryOf(game);
        m_entries.append(entry);
        count(entry, +1);
        // Adding in list order is what a scan of the list does.
        if (entry.sold)
            m_salesByDay[entry.day] += entry.total;
    }
}

void GameIndex::prepend(const GameModel &game)
{
    const Entry entry = entryOf(game);
    m_entries.prepend(entry);
    count(entry, +1);
    if (entry.sold)
        resum(entry.day);
}

void GameIndex::replace(qsizetype position, const GameModel &game)
{
    const Entry before = m_entries.at(position);
    const Entry after = entryOf(game);
    m_entries[position] = after;
    count(before, -1);
    count(after, +1);
    if (before.sold)
        resum(before.day);
    if (after.sold && !(before.sold && before.day == after.day))
        resum(after.day);
}

void GameIndex::removeAt(qsizetype position)
{
    const Entry before = m_entries.takeAt(position);
    count(before, -1);
    if (before.sold)
        resum(before.day);
}
