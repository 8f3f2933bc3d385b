#include "core/format/Ledger.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace format {

QString wholeRupees(double amount)
{
    if (!std::isfinite(amount))
        return QStringLiteral("0");
    // std::round takes halves away from zero; adding 0.5 and truncating would turn
    // 0.49999999999999994 into 1.
    const double rounded = std::round(amount);
    if (rounded == 0)
        return QStringLiteral("0");
    return QString::number(rounded, 'f', 0);
}

QString ledgerDate(const QString &stored)
{
    QString text = stored;
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    if (blank >= 0)
        text[blank] = QLatin1Char('T');
    QDateTime when = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!when.isValid())
        when = QDateTime::fromString(text, Qt::ISODate);
    if (!when.isValid())
        return stored;
    // The wall-clock time as written: a zone suffix names where it was taken,
    // and the ledger shows it as the service wrote it.
    const QDateTime wall(when.date(), when.time());
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(wall, QStringLiteral("dd MMM, yy | hh:mm AP"));
}

} // namespace format
