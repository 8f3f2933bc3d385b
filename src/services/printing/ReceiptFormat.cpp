#include "services/printing/ReceiptFormat.h"

#include "core/format/Format.h"

#include <QLocale>

#include <cmath>

namespace ReceiptFormat {

QString amount(double value)
{
    double cents = std::round(value * 100.0) / 100.0;
    if (cents == 0.0 || !std::isfinite(cents))
        cents = 0.0;
    return QString::number(cents, 'f', 2) + QStringLiteral(" PKR");
}

QString wholeRupees(double value)
{
    const long long whole = std::isfinite(value) ? std::llround(value) : 0;
    return QStringLiteral("PKR ") + QString::number(whole);
}

QString clockTime(const QDateTime &time)
{
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(time, QStringLiteral("hh:mm AP"));
}

QString dateTime(const QDateTime &time)
{
    return time.toString(QStringLiteral("d/M/yyyy HH:mm"));
}

QString duration(qint64 msecs)
{
    // A session cannot end before it began; a clock set back in between must not
    // print a negative time.
    return format::durationDisplay(qMax<qint64>(0, msecs / 1000));
}

} // namespace ReceiptFormat
