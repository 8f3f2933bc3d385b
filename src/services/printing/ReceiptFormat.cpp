#include "services/printing/ReceiptFormat.h"

#include "core/format/Format.h"
#include "core/format/Money.h"

#include <QLocale>

#include <cmath>

namespace ReceiptFormat {

QString amount(double value)
{
    return money::decimalsText(money::toPaisa(value)) + QStringLiteral(" PKR");
}

QString wholeRupees(double value)
{
    return QStringLiteral("PKR ") + money::wholeText(value);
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
