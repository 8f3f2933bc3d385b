#include "providers/GameIndex.h"

#include "core/format/Format.h"

#include <QDateTime>
#include <QHash>

namespace {

int digits(const QChar *c, int n)
{
    int value = 0;
    for (int i = 0; i < n; ++i) {
        const char16_t d = c[i].unicode();
        if (d < u'0' || d > u'9')
            return -1;
        value = value * 10 + (d - u'0');
    }
    return value;
}

// True when the day's local time runs without a jump of the clock, so that every
// time of that day exists as written and stays on that day.
bool isPlainDay(const QDate &date)
{
    static QHash<qint64, bool> known;
    const qint64 day = date.toJulianDay();
    const auto found = known.constFind(day);
    if (found != known.cend())
        return *found;
    const QDateTime start(date, QTime(0, 0), Qt::LocalTime);
    const QDateTime end(date, QTime(23, 59, 59), Qt::LocalTime);
    const bool plain = start.isValid() && end.isValid() && start.time() == QTime(0, 0) && end.date() == date
                       && start.offsetFromUtc() == end.offsetFromUtc();
    known.insert(day, plain);
    return plain;
}

// The local date a game time falls on. A load reads hundreds of thousands of end
// times, and the general parser costs microseconds each; the form the program
// writes ("yyyy-MM-dd HH:mm:ss") on an ordinary day is read directly, anything
// else goes through the general parser.
std::optional<qint64> localDayOf(const QString &text)
{
    if (text.size() == 19 && text.at(4) == u'-' && text.at(7) == u'-' && text.at(10) == u' ' && text.at(13) == u':'
        && text.at(16) == u':') {
        const QChar *c = text.constData();
        const QDate date(digits(c, 4), digits(c + 5, 2), digits(c + 8, 2));
        const QTime time(digits(c + 11, 2), digits(c + 14, 2), digits(c + 17, 2));
        if (date.isValid() && time.isValid() && digits(c, 4) > 0 && isPlainDay(date))
            return date.toJulianDay();
    }
    if (const auto end = format::parseGameTime(text))
        return end->toLocalTime().date().toJulianDay();
    return std::nullopt;
}

} // namespace

GameIndex::Entry GameIndex::entryOf(const GameModel &game)
{
    Entry entry;
    entry.tableId = game.tableId();
    entry.active = !game.endTime().has_value();
    if (game.endTime() && game.totalPrice()) {
        if (const auto day = localDayOf(*game.endTime())) {
            entry.sold = true;
            entry.day = *day;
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
    ExactSum sum;
    for (const Entry &entry : std::as_const(m_entries))
        if (entry.sold && entry.day == day)
            sum.add(entry.total);
    if (sum.count() > 0)
        m_salesByDay.insert(day, sum);
    else
        m_salesByDay.remove(day);
}

bool GameIndex::sell(const Entry &entry, int sign)
{
    if (!entry.sold)
        return false;
    // A stop on a long history moves the day by its amount instead of reading
    // every game again.
    ExactSum &sum = m_salesByDay[entry.day];
    if (!sum.move(entry.total, sign)) {
        resum(entry.day);
        return true;
    }
    if (sum.count() == 0)
        m_salesByDay.remove(entry.day);
    return false;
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
            m_salesByDay[entry.day].add(entry.total);
    }
}

void GameIndex::prepend(const GameModel &game)
{
    const Entry entry = entryOf(game);
    m_entries.prepend(entry);
    count(entry, +1);
    sell(entry, +1);
}

void GameIndex::replace(qsizetype position, const GameModel &game)
{
    const Entry before = m_entries.at(position);
    const Entry after = entryOf(game);
    m_entries[position] = after;
    count(before, -1);
    count(after, +1);
    // A day summed again from the list has the new game in it already.
    const bool resummed = sell(before, -1);
    if (!(resummed && after.sold && after.day == before.day))
        sell(after, +1);
}

void GameIndex::removeAt(qsizetype position)
{
    const Entry before = m_entries.takeAt(position);
    count(before, -1);
    sell(before, -1);
}
