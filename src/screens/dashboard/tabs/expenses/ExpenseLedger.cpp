/*
 * Holds the expenses as given, reads their dates once, and derives the rows that pass both the
 * search text and the period, with the sum of their costs. The three setters store their part and
 * end in refilter(), which rebuilds m_visible and m_total together, so the total belongs to the
 * rows shown. m_dates, and m_lowerNames once filled, run parallel to m_expenses by index. The
 * static helpers turn stored dates, amounts and period names into text or back.
 */
#include "screens/dashboard/tabs/expenses/ExpenseLedger.h"

#include "core/Clock.h"
#include "core/format/Format.h"

#include <QCoreApplication>

const QStringList &ExpenseLedger::periodNames()
{
    // Built at the first call and kept, so the texts stay in the language set at that time. The
    // order has to follow Period: periodName() and periodFromName() convert by position.
    static const QStringList names{QCoreApplication::translate("ExpenseLedger", "All Time"),
                                   QCoreApplication::translate("ExpenseLedger", "Today"),
                                   QCoreApplication::translate("ExpenseLedger", "Yesterday"),
                                   QCoreApplication::translate("ExpenseLedger", "This Week"),
                                   QCoreApplication::translate("ExpenseLedger", "This Month")};
    return names;
}

QString ExpenseLedger::periodName(Period period)
{
    return periodNames().value(int(period));
}

ExpenseLedger::Period ExpenseLedger::periodFromName(const QString &name)
{
    const qsizetype index = periodNames().indexOf(name);
    // An unknown name gives -1 and "All Time" gives 0; both end as AllTime. "This Week" is at 3,
    // which is Period::ThisWeek.
    return index > 0 ? Period(index) : Period::AllTime;
}

namespace {

// "yyyy-MM-dd" read by hand: QDate::fromString costs a parser per call, which
// is most of the time of reading a long list. Anything else of ten characters
// goes to QDate::fromString, so the answers stay the same.
QDate readPlainDate(const QString &text)
{
    // text.at() needs the ten characters that readWhen() has checked for. A character outside 0-9
    // makes the part -1 and sends the text on to QDate::fromString; "2025" grows as 2, 20, 202,
    // 2025.
    const auto digits = [&](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            const QChar c = text.at(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return -1;
            value = value * 10 + (c.unicode() - '0');
        }
        return value;
    };
    if (text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-')) {
        const int year = digits(0, 4);
        const int month = digits(5, 2);
        const int day = digits(8, 2);
        if (year >= 0 && month >= 0 && day >= 0)
            return QDate(year, month, day);
    }
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

} // namespace

ExpenseLedger::When ExpenseLedger::readWhen(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Ten characters are taken as a day without a time, so no moment is set; a text that is no
    // date leaves the day invalid.
    if (trimmed.size() == 10)
        return {readPlainDate(trimmed), std::nullopt};
    const std::optional<QDateTime> moment = readDate(trimmed);
    if (!moment)
        return {};
    return {moment->date(), moment};
}

std::optional<QDateTime> ExpenseLedger::readDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() == 10) {
        const QDate date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
        if (date.isValid())
            return date.startOfDay();
        return std::nullopt;
    }
    if (trimmed.isEmpty())
        return std::nullopt;
    QString stampText = trimmed;
    // A blank between day and time becomes the ISO separator: "2025-03-05 14:30:00" is parsed as
    // "2025-03-05T14:30:00".
    if (stampText.size() > 10 && stampText.at(10) == QLatin1Char(' '))
        stampText[10] = QLatin1Char('T');
    if (const std::optional<QDateTime> stamp = format::parseIsoTimestamp(stampText))
        return stamp->toLocalTime();
    return std::nullopt;
}

// The same rules as the lambda in refilter(), put to a full date-time; a change to a period has to
// be made in both or they stop agreeing.
bool ExpenseLedger::inPeriod(const std::optional<QDateTime> &date, Period period, const QDateTime &now)
{
    if (period == Period::AllTime)
        return true;
    if (!date)
        return false;
    switch (period) {
    case Period::AllTime:
        return true;
    case Period::Today:
        return date->date() == now.date();
    case Period::Yesterday:
        return date->date() == now.addSecs(-24 * 60 * 60).date();
    case Period::ThisWeek:
        return *date > now.addDays(-now.date().dayOfWeek());
    case Period::ThisMonth:
        return date->date().year() == now.date().year() && date->date().month() == now.date().month();
    }
    return false;
}

QString ExpenseLedger::dateText(const QString &stored)
{
    const std::optional<QDateTime> date = readDate(stored);
    return date ? date->date().toString(QStringLiteral("dd MMM yyyy")) : stored;
}

QString ExpenseLedger::amountText(double amount)
{
    return QStringLiteral("PKR ") + QString::number(amount, 'f', 2);
}

QString ExpenseLedger::totalText(double total)
{
    return QCoreApplication::translate("ExpenseLedger", "TOTAL: PKR ") + QString::number(total, 'f', 2);
}

void ExpenseLedger::setExpenses(QList<ExpenseModel> expenses)
{
    m_expenses = std::move(expenses);
    // The size check in refilter() takes names of equal count as current, so without this clear a
    // new list as long as the old one would be searched by the old names.
    m_lowerNames.clear(); // lower-cased again at the first search
    m_dates.clear();
    m_dates.reserve(m_expenses.size());
    for (const ExpenseModel &expense : std::as_const(m_expenses))
        m_dates.append(readWhen(expense.date()));
    refilter();
}

void ExpenseLedger::setSearch(const QString &search)
{
    m_search = search;
    refilter();
}

void ExpenseLedger::setPeriod(Period period)
{
    m_period = period;
    refilter();
}

void ExpenseLedger::refilter()
{
    // One reading of the clock serves the whole pass, so rows are not judged against different
    // moments.
    const QDateTime now = Clock::now();
    const QDate today = now.date();
    const QDate yesterday = now.addSecs(-24 * 60 * 60).date();
    const QDateTime weekStart = now.addDays(-today.dayOfWeek());
    // With now at Wednesday 5 March 2025, 15:00, the weekday is 3 and the week starts at Sunday 2
    // March, 15:00. The plain date 2025-03-02 means that day's midnight and fails, 2025-03-03
    // passes.
    const QDate weekStartDay = weekStart.date();
    // inPeriod() on the day alone: a plain date means the first moment of that
    // day, which is after the week's start exactly when its day is after the
    // start's day.
    const auto passes = [&](const When &when) {
        if (m_period == Period::AllTime)
            return true;
        if (!when.day.isValid())
            return false;
        switch (m_period) {
        case Period::AllTime:
            return true;
        case Period::Today:
            return when.day == today;
        case Period::Yesterday:
            return when.day == yesterday;
        case Period::ThisWeek:
            return when.moment ? *when.moment > weekStart : when.day > weekStartDay;
        case Period::ThisMonth:
            return when.day.year() == today.year() && when.day.month() == today.month();
        }
        return false;
    };
    const QString lower = m_search.toLower();
    m_total = 0;
    if (lower.isEmpty() && m_period == Period::AllTime) {
        // Everything shows: share the list instead of copying it row by row.
        m_visible = m_expenses;
        for (const ExpenseModel &expense : std::as_const(m_expenses))
            m_total += expense.cost();
        return;
    }
    // Differing sizes mean the names were not prepared for this list yet; later searches reuse
    // them.
    if (!lower.isEmpty() && m_lowerNames.size() != m_expenses.size()) {
        m_lowerNames.clear();
        m_lowerNames.reserve(m_expenses.size());
        for (const ExpenseModel &expense : std::as_const(m_expenses))
            m_lowerNames.append(expense.name().toLower());
    }
    m_visible.clear();
    for (qsizetype i = 0; i < m_expenses.size(); ++i) {
        if (!lower.isEmpty() && !m_lowerNames[i].contains(lower))
            continue;
        if (!passes(m_dates[i]))
            continue;
        m_visible.append(m_expenses[i]);
        m_total += m_expenses[i].cost();
    }
}
