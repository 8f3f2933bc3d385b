/*
 * Decides which ticket rows the history shows and keeps their total, and formats the texts of a
 * row. The setters only store their values; refilter() then judges every ticket through shows()
 * and inBounds() and adds up the total. update() is the short way for later changes: it patches
 * the visible rows and the total in place and reports each step as an Edit. It builds on the
 * result of an earlier refilter(), and when it returns false the caller must set the tickets and
 * call refilter() again. Both ways rely on tickets sorted by ascending order.
 */
#include "screens/dashboard/tabs/history/HistoryFilter.h"

#include "core/format/MonitoringText.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

// Fixed to US English so that month names and AM/PM do not follow the device's language.
const QLocale &english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// Accepts a space in place of the ISO "T", so "2025-03-05 14:05:00" reads as well. The result is
// not converted to local time: callers show the date and time as the text states them.
std::optional<QDateTime> readTime(const QString &text)
{
    QString iso = text;
    iso.replace(QLatin1Char(' '), QLatin1Char('T'));
    QDateTime parsed = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = QDateTime::fromString(iso, Qt::ISODate);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed;
}

} // namespace

// The order must match the Period enum, since periodFromName() turns the position into the value.
// The names are translated once, on the first call.
const QStringList &HistoryFilter::periodNames()
{
    static const QStringList names{QCoreApplication::translate("HistoryFilter", "All Time"),
                                   QCoreApplication::translate("HistoryFilter", "Today"),
                                   QCoreApplication::translate("HistoryFilter", "This Week"),
                                   QCoreApplication::translate("HistoryFilter", "This Month")};
    return names;
}

// "This Week" is at position 2 and so becomes Period::ThisWeek; an unknown name falls back to
// AllTime and hides nothing.
HistoryFilter::Period HistoryFilter::periodFromName(const QString &name)
{
    const qsizetype i = periodNames().indexOf(name);
    return i < 0 ? Period::AllTime : Period(i);
}

// This text is also the value that means "no table filter": shows() and refilter() compare m_table
// with it.
QString HistoryFilter::allTables()
{
    return QCoreApplication::translate("HistoryFilter", "All Tables");
}

// shows() matches rows by this same text, so a table without a name can be chosen by its fallback,
// and tables that share a name are shown together.
QString HistoryFilter::tableName(qint64 tableId, const QHash<qint64, QString> &names)
{
    const auto found = names.constFind(tableId);
    return found != names.cend() ? *found : QCoreApplication::translate("HistoryFilter", "Table #%1").arg(tableId);
}

QStringList HistoryFilter::tableOptions(const QList<qint64> &tableIds, const QHash<qint64, QString> &names)
{
    QStringList options{allTables()};
    for (qint64 id : tableIds)
        options << tableName(id, names);
    return options;
}

// On 5 March 2025 the month runs from the day number of 1 March to that plus 31 - 1, which is 31
// March. For AllTime the other fields stay 0, and inBounds() returns before it reads them.
HistoryFilter::Bounds HistoryFilter::boundsOf(Period period, const QDateTime &now)
{
    Bounds bounds;
    bounds.period = period;
    if (period == Period::AllTime)
        return bounds;
    const QDate today = now.toLocalTime().date();
    bounds.today = today.toJulianDay();
    const QDate monthFirst(today.year(), today.month(), 1);
    bounds.monthFirst = monthFirst.toJulianDay();
    bounds.monthLast = bounds.monthFirst + today.daysInMonth() - 1;
    bounds.week = now.addSecs(-7 * 24 * 3600).toLocalTime();
    // Day number times 86400 plus the seconds of the day, the scale of createdWall; 14:05 adds
    // 50700.
    bounds.weekWall = bounds.week.date().toJulianDay() * 86400 + bounds.week.time().msecsSinceStartOfDay() / 1000;
    return bounds;
}

bool HistoryFilter::inBounds(const GameHistoryIndex::Ticket &ticket, const Bounds &bounds)
{
    if (bounds.period == Period::AllTime || !ticket.hasCreated())
        return true;
    switch (bounds.period) {
    case Period::AllTime:
        return true;
    case Period::Today:
        return ticket.createdDay() == bounds.today;
    case Period::ThisMonth:
        return ticket.createdDay() >= bounds.monthFirst && ticket.createdDay() <= bounds.monthLast;
    case Period::ThisWeek: {
        // With the boundary at 10:00, a ticket after 12:00 that day passes and one before 08:00
        // fails by plain numbers; only those between need the costlier QDateTime.
        const qint64 wall = ticket.createdWall;
        // Wall-clock seconds order moments except within a changed hour of a
        // clock shift; near the boundary the moment itself is compared.
        if (wall > bounds.weekWall + 7200)
            return true;
        if (wall < bounds.weekWall - 7200)
            return false;
        // Splits the wall-clock seconds back into day and time: a remainder of 50700 is 14:05. A
        // day's milliseconds stay below 86400000 and fit in an int.
        const QDate day = QDate::fromJulianDay(wall / 86400);
        const QDateTime moment(day, QTime::fromMSecsSinceStartOfDay(int(wall % 86400) * 1000), Qt::LocalTime);
        return moment > bounds.week;
    }
    }
    return true;
}

// Works out the bounds anew on each call, so it suits a single ticket; refilter() does that once
// for the whole list.
bool HistoryFilter::inPeriod(const GameHistoryIndex::Ticket &ticket, Period period, const QDateTime &now)
{
    return inBounds(ticket, boundsOf(period, now));
}

QString HistoryFilter::displayDate(const GameModel &row)
{
    QString text;
    // An empty text counts as absent, so an empty creation time falls through to the start time.
    if (row.createdAt() && !row.createdAt()->isEmpty())
        text = *row.createdAt();
    else if (row.startTime() && !row.startTime()->isEmpty())
        text = *row.startTime();
    else
        return QStringLiteral("--");
    const auto parsed = readTime(text);
    if (!parsed)
        return text.left(10);
    const QDate day = parsed->date();
    return QString::number(day.day()) + QLatin1Char(' ') + english().monthName(day.month(), QLocale::ShortFormat)
           + QStringLiteral(", ") + QString::number(day.year());
}

QString HistoryFilter::listTime(const std::optional<QString> &text)
{
    return monitoringText::storedTime(text);
}

// Only a text with both date and time is reformatted; a bare "14:05" does not parse and is
// returned unchanged.
QString HistoryFilter::detailTime(const std::optional<QString> &text)
{
    if (!text)
        return QStringLiteral("--");
    const auto parsed = readTime(*text);
    if (!parsed)
        return *text;
    return english().toString(parsed->time(), QStringLiteral("h:mm AP"));
}

QString HistoryFilter::whole(double amount)
{
    return monitoringText::whole(amount);
}

// The visible rows and the total stay as they were until refilter().
void HistoryFilter::setTickets(const QList<TicketPtr> &tickets)
{
    m_tickets = tickets;
}

// The lower-cased copy is compared with the ticket's texts, which are lower-cased already; the
// original is kept for search().
void HistoryFilter::setSearch(const QString &search)
{
    m_search = search;
    m_lowerSearch = search.toLower();
}

// The names are stored along with the choice because rows are matched by name, so changed names
// must be set here again before filtering.
void HistoryFilter::setTable(const QString &table, const QHash<qint64, QString> &names)
{
    m_table = table;
    m_names = names;
}

void HistoryFilter::setPeriod(Period period)
{
    m_period = period;
}

// A ticket must pass all three tests, but one matching text is enough for the search. tableMatches
// holds answers for the current table and names only, so each pass starts with an empty one.
bool HistoryFilter::shows(const GameHistoryIndex::Ticket &ticket, const Bounds &bounds,
                          QHash<qint64, bool> &tableMatches) const
{
    if (!m_lowerSearch.isEmpty() && !ticket.lowerType.contains(m_lowerSearch)
        && !ticket.lowerMode.contains(m_lowerSearch) && !ticket.lowerStart.contains(m_lowerSearch))
        return false;
    if (m_table != allTables()) {
        // Which table ids carry the chosen name is worked out once per table.
        auto match = tableMatches.constFind(ticket.tableId);
        if (match == tableMatches.cend())
            match = tableMatches.insert(ticket.tableId, tableName(ticket.tableId, m_names) == m_table);
        if (!*match)
            return false;
    }
    return inBounds(ticket, bounds);
}

void HistoryFilter::addUpTotal()
{
    m_total.restart();
    for (const TicketPtr &ticket : std::as_const(m_visible))
        m_total.add(ticket->total);
}

// The date is kept so that update() can tell when Today or This Month no longer means the same
// days.
void HistoryFilter::refilter(const QDateTime &now)
{
    m_judgedOn = now.toLocalTime().date();
    m_visible.clear();
    if (m_lowerSearch.isEmpty() && m_table == allTables() && m_period == Period::AllTime) {
        // Without filters the list is shared, not copied; Qt detaches it when update() first
        // changes m_visible, so m_tickets is not touched.
        m_visible = m_tickets;
    } else {
        const Bounds bounds = boundsOf(m_period, now);
        QHash<qint64, bool> tableMatches;
        for (const TicketPtr &ticket : std::as_const(m_tickets))
            if (shows(*ticket, bounds, tableMatches))
                m_visible.append(ticket);
    }
    addUpTotal();
}

// edits is appended to and not cleared. Each row number holds at the moment of its step, so the
// edits must be replayed in order.
bool HistoryFilter::update(const QList<TicketPtr> &tickets, const QList<GameHistoryIndex::Change> &changes,
                           const QDateTime &now, QList<Edit> &edits)
{
    // The week's boundary moves with every second; today and this month only
    // with the date.
    if (m_period == Period::ThisWeek || (m_period != Period::AllTime && now.toLocalTime().date() != m_judgedOn))
        return false;
    const Bounds bounds = boundsOf(m_period, now);
    QHash<qint64, bool> tableMatches;
    // Once a step is not exact the total is added up again at the end.
    bool exact = true;
    // One inexact step keeps exact false to the end, because the earlier result is part of every
    // later one.
    const auto count = [this, &exact](const TicketPtr &ticket, int sign) {
        exact = m_total.move(ticket->total, sign) && exact;
    };
    const auto byOrder = [](const TicketPtr &ticket, qint64 order) { return ticket->order < order; };
    for (const GameHistoryIndex::Change &change : changes) {
        // Departures come before arrivals so that a changed ticket frees its place first. With
        // orders 10, 20 and 30, replacing 20 removes row 1, and the new ticket finds row 1 again.
        for (const TicketPtr &gone : change.gone) {
            const auto at = std::lower_bound(m_visible.cbegin(), m_visible.cend(), gone->order, byOrder);
            // A ticket that the filter had hidden is not in the visible rows and needs no edit.
            // The pointers are compared, so another ticket found at that position is left alone.
            if (at == m_visible.cend() || *at != gone)
                continue;
            // The row number is taken before removeAt(), which invalidates the iterator.
            const int row = int(at - m_visible.cbegin());
            count(gone, -1);
            m_visible.removeAt(row);
            edits.append({Edit::Kind::Remove, row, nullptr});
        }
        for (const TicketPtr &came : change.came) {
            if (!shows(*came, bounds, tableMatches))
                continue;
            const auto at = std::lower_bound(m_visible.cbegin(), m_visible.cend(), came->order, byOrder);
            // An order above all others gives the list's size, so the ticket is appended at the
            // end.
            const int row = int(at - m_visible.cbegin());
            count(came, +1);
            m_visible.insert(row, came);
            // A row that goes and comes back in the same place is one changed row.
            if (!edits.isEmpty() && edits.last().kind == Edit::Kind::Remove && edits.last().row == row)
                edits.last() = {Edit::Kind::Replace, row, came};
            else
                edits.append({Edit::Kind::Insert, row, came});
        }
    }
    m_tickets = tickets;
    // Otherwise the total is added up again in list order, as a filtering would.
    if (!exact)
        addUpTotal();
    return true;
}
