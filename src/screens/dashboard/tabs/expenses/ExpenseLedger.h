#pragma once

#include "core/models/ExpenseModel.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The expense tab's list without the screen: the provider's expenses, the
// applied search text, the period, the expenses shown and their total.
//
// Search: an expense passes when its description, lower-cased, contains the
// search lower-cased (an empty search passes all). Period, on what passed the
// search, with "now" from Clock at each refilter:
//   All Time   always;
//   Today      same calendar day as now;
//   Yesterday  same calendar day as the moment 24 hours before now;
//   This Week  strictly after the moment W days before now, W being today's
//              weekday (Monday 1 … Sunday 7): from this week's Monday on;
//   This Month same year and month as now.
// A date that cannot be read passes only "All Time". The provider's order is kept.
class ExpenseLedger
{
public:
    enum class Period { AllTime, Today, Yesterday, ThisWeek, ThisMonth };

    // "All Time", "Today", "Yesterday", "This Week", "This Month", in that order.
    static const QStringList &periodNames();
    static QString periodName(Period period);
    static Period periodFromName(const QString &name);

    // A stored date as a local date-time ("yyyy-MM-dd" is midnight at its start;
    // a full date-time is read as it is); none when it cannot be read.
    static std::optional<QDateTime> readDate(const QString &text);
    static bool inPeriod(const std::optional<QDateTime> &date, Period period, const QDateTime &now);
    // "05 Mar 2025"; a date that cannot be read as stored.
    static QString dateText(const QString &stored);
    // "PKR 2500.00".
    static QString amountText(double amount);
    // "TOTAL: PKR 400.00".
    static QString totalText(double total);

    void setExpenses(QList<ExpenseModel> expenses);
    void setSearch(const QString &search);
    void setPeriod(Period period);
    // Recomputes the shown list against Clock::now() (a redraw).
    void refilter();

    QString search() const { return m_search; }
    Period period() const { return m_period; }
    const QList<ExpenseModel> &expenses() const { return m_expenses; }
    const QList<ExpenseModel> &visible() const { return m_visible; }
    double total() const { return m_total; }

private:
    // A stored date read once per list. A plain "yyyy-MM-dd" keeps only its day:
    // every period question about it is answered by the day alone, so the list
    // is read without a local-time conversion per expense (those are slow).
    struct When
    {
        QDate day; // invalid when the text does not read
        std::optional<QDateTime> moment; // local time, for full date-times only
    };
    static When readWhen(const QString &text);

    QList<ExpenseModel> m_expenses;
    // Read once per list: the parsed dates, and at the first search the
    // lower-cased descriptions.
    QStringList m_lowerNames;
    QList<When> m_dates;
    QString m_search;
    Period m_period = Period::AllTime;
    QList<ExpenseModel> m_visible;
    double m_total = 0;
};
