#include "core/format/Money.h"

#include <cmath>

namespace money {

namespace {
// Beyond this no counter's amount goes; it keeps paisa × quantity inside 64 bits.
constexpr double kMaxRupees = 1e13;
} // namespace

qint64 toPaisa(double rupees)
{
    if (!std::isfinite(rupees) || std::abs(rupees) > kMaxRupees)
        return 0;
    // std::llround takes halves away from zero; the same rule on every counter, so that
    // the same amount is the same number of paisa everywhere.
    return std::llround(rupees * 100.0);
}

double toRupees(qint64 paisa)
{
    return double(paisa) / 100.0;
}

qint64 linePaisa(double unitCost, qint64 quantity)
{
    return toPaisa(unitCost) * quantity;
}

qint64 wholeRupees(qint64 paisa)
{
    return paisa >= 0 ? (paisa + 50) / 100 : -((-paisa + 50) / 100);
}

QString wholeText(double rupees)
{
    return QString::number(wholeRupees(toPaisa(rupees)));
}

QString decimalsText(qint64 paisa)
{
    const qint64 magnitude = paisa < 0 ? -paisa : paisa;
    return QStringLiteral("%1%2.%3")
        .arg(paisa < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

} // namespace money
