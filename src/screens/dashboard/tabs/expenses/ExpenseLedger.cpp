#include "screens/dashboard/tabs/expenses/ExpenseLedger.h"

#include "core/Clock.h"
#include "core/format/Format.h"

const QStringList &ExpenseLedger::periodNames()
{
    static const QStringList names{QStringLiteral("All Time"), QStringLiteral("Today"), QStringLiteral("Yesterday"),
                                   QStringLiteral("This Week"), QStringLiteral("This Month")};
    return names;
}

QString ExpenseLedger::periodName(Period period)
{
    return periodNames().value(int(period));
}

ExpenseLedger::Period ExpenseLedger::periodFromName(const QString &name)
{
    const qsizetype index = periodNames().indexOf(name);
    return index > 0 ? Period(index) : Period::AllTime;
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
    if (stampText.size() > 10 && stampText.at(10) == QLatin1Char(' '))
        stampText[10] = QLatin1Char('T');
    if (const std::optional<QDateTime> stamp = format::parseIsoTimestamp(stampText))
        return stamp->toLocalTime();
    return std::nullopt;
}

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
    return QStringLiteral("TOTAL: PKR ") + QString::number(total, 'f', 2);
}

void ExpenseLedger::setExpenses(QList<ExpenseModel> expenses)
{
    m_expenses = std::move(expenses);
    m_lowerNames.clear();
    m_dates.clear();
    m_lowerNames.reserve(m_expenses.size());
    m_dates.reserve(m_expenses.size());
    for (const ExpenseModel &expense : std::as_const(m_expenses)) {
        m_lowerNames.append(expense.name().toLower());
        m_dates.append(readDate(expense.date()));
    }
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
    const QDateTime now = Clock::now();
    const QString lower = m_search.toLower();
    m_visible.clear();
    m_total = 0;
    for (qsizetype i = 0; i < m_expenses.size(); ++i) {
        if (!lower.isEmpty() && !m_lowerNames[i].contains(lower))
            continue;
        if (!inPeriod(m_dates[i], m_period, now))
            continue;
        m_visible.append(m_expenses[i]);
        m_total += m_expenses[i].cost();
    }
}
