/*
 * Turns amounts, dates, tables and game times into the overview's display strings without keeping
 * any state, with a fixed text standing in for missing or unreadable times and unknown tables.
 */
#include "screens/dashboard/tabs/overview/OverviewFigures.h"

#include "core/format/Format.h"
#include "core/format/Money.h"

#include <QCoreApplication>
#include <QLocale>
#include <QtMath>

namespace overviewFigures {

QString fmt(double amount)
{
    const qint64 whole = ::money::wholeRupees(::money::toPaisa(amount));
    QString digits = QString::number(whole);
    if (whole < 1000)
        return digits;
    // Commas go in from the right, so an insertion never shifts the positions still to come:
    // 1234567 gets one at 4, then at 1. The i > 0 test keeps 123456 from starting with a comma.
    for (qsizetype i = digits.size() - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits;
}

QString money(double amount)
{
    return QStringLiteral("Rs. ") + fmt(amount);
}

QString todayFormatted(const QDate &today)
{
    // A fixed locale keeps the month names English whatever the system language is.
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(today, QStringLiteral("dd MMM, yyyy"));
}

QString tableName(qint64 tableId, const QHash<qint64, QString> &names)
{
    return names.value(tableId, QCoreApplication::translate("OverviewFigures", "Deleted table"));
}

QString duration(const GameModel &game)
{
    const auto start = game.startTime() ? format::parseGameTime(*game.startTime()) : std::nullopt;
    const auto end = game.endTime() ? format::parseGameTime(*game.endTime()) : std::nullopt;
    if (!start || !end || !start->isValid() || !end->isValid())
        return QStringLiteral("0m");
    // Leftover seconds are dropped: 3930 seconds give 65 minutes, shown as 1h 5m.
    const qint64 minutes = start->secsTo(*end) / 60;
    if (minutes >= 60)
        return QStringLiteral("%1h %2m").arg(minutes / 60).arg(minutes % 60);
    return QStringLiteral("%1m").arg(minutes);
}

QString startText(const GameModel &game)
{
    return game.startTime().value_or(QCoreApplication::translate("OverviewFigures", "N/A"));
}

QString startDate(const GameModel &game)
{
    const auto start = game.startTime() ? format::parseGameTime(*game.startTime()) : std::nullopt;
    if (!start || !start->isValid())
        return QCoreApplication::translate("OverviewFigures", "N/A");
    return start->date().toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace overviewFigures
