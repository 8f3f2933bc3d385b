#include "screens/dashboard/tabs/history/HistoryFilter.h"

#include "widgets/monitoring/MonitoringText.h"

#include <QLocale>

namespace {

const QLocale &english()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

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

const QStringList &HistoryFilter::periodNames()
{
    static const QStringList names{QStringLiteral("All Time"), QStringLiteral("Today"), QStringLiteral("This Week"),
                                   QStringLiteral("This Month")};
    return names;
}

HistoryFilter::Period HistoryFilter::periodFromName(const QString &name)
{
    const qsizetype i = periodNames().indexOf(name);
    return i < 0 ? Period::AllTime : Period(i);
}

QString HistoryFilter::allTables()
{
    return QStringLiteral("All Tables");
}

QString HistoryFilter::tableName(qint64 tableId, const QHash<qint64, QString> &names)
{
    const auto found = names.constFind(tableId);
    return found != names.cend() ? *found : QStringLiteral("Table #%1").arg(tableId);
}

QStringList HistoryFilter::tableOptions(const QList<qint64> &tableIds, const QHash<qint64, QString> &names)
{
    QStringList options{allTables()};
    for (qint64 id : tableIds)
        options << tableName(id, names);
    return options;
}

bool HistoryFilter::inPeriod(const GameHistoryIndex::Ticket &ticket, Period period, const QDateTime &now)
{
    if (period == Period::AllTime || !ticket.createdWall)
        return true;
    const QDate today = now.toLocalTime().date();
    switch (period) {
    case Period::AllTime:
        return true;
    case Period::Today:
        return ticket.createdDay == today.toJulianDay();
    case Period::ThisMonth:
        return ticket.createdYear == today.year() && ticket.createdMonth == today.month();
    case Period::ThisWeek: {
        const QDateTime boundary = now.addSecs(-7 * 24 * 3600).toLocalTime();
        const qint64 boundaryWall = boundary.date().toJulianDay() * 86400
                                    + boundary.time().msecsSinceStartOfDay() / 1000;
        const qint64 wall = *ticket.createdWall;
        // Wall-clock seconds order moments except within a changed hour of a
        // clock shift; near the boundary the moment itself is compared.
        if (wall > boundaryWall + 7200)
            return true;
        if (wall < boundaryWall - 7200)
            return false;
        const QDate day = QDate::fromJulianDay(wall / 86400);
        const QDateTime moment(day, QTime::fromMSecsSinceStartOfDay(int(wall % 86400) * 1000), Qt::LocalTime);
        return moment > boundary;
    }
    }
    return true;
}

QString HistoryFilter::displayDate(const GameModel &row)
{
    QString text;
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

void HistoryFilter::setTickets(const QList<TicketPtr> &tickets)
{
    m_tickets = tickets;
}

void HistoryFilter::setSearch(const QString &search)
{
    m_search = search;
    m_lowerSearch = search.toLower();
}

void HistoryFilter::setTable(const QString &table, const QHash<qint64, QString> &names)
{
    m_table = table;
    m_names = names;
}

void HistoryFilter::setPeriod(Period period)
{
    m_period = period;
}

void HistoryFilter::refilter(const QDateTime &now)
{
    const bool anyTable = m_table == allTables();
    // Table ids whose name is the chosen one, worked out once per table.
    QHash<qint64, bool> tableMatches;
    m_visible.clear();
    m_total = 0;
    if (m_lowerSearch.isEmpty() && anyTable && m_period == Period::AllTime) {
        m_visible = m_tickets;
        for (const TicketPtr &ticket : std::as_const(m_tickets))
            m_total += ticket->row.totalPrice().value_or(0);
        return;
    }
    for (const TicketPtr &ticket : std::as_const(m_tickets)) {
        if (!m_lowerSearch.isEmpty() && !ticket->lowerType.contains(m_lowerSearch)
            && !ticket->lowerMode.contains(m_lowerSearch) && !ticket->lowerStart.contains(m_lowerSearch))
            continue;
        if (!anyTable) {
            const qint64 id = ticket->row.tableId();
            auto match = tableMatches.constFind(id);
            if (match == tableMatches.cend())
                match = tableMatches.insert(id, tableName(id, m_names) == m_table);
            if (!*match)
                continue;
        }
        if (!inPeriod(*ticket, m_period, now))
            continue;
        m_visible.append(ticket);
        m_total += ticket->row.totalPrice().value_or(0);
    }
}
