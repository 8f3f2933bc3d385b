/*
 * Reads whole numbers and reals out of variants of uncertain type without throwing. Both parsers
 * sort the value by its type id, convert numeric types directly and send everything else through
 * its trimmed text. Null and unreadable text give 0, so callers that must tell absent from 0 have
 * to check for null first.
 */
#include "core/models/ParseHelpers.h"

#include <cmath>
#include <limits>

namespace {

bool isSignedInteger(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return true;
    default:
        return false;
    }
}

// Kept apart from the signed types because a 64-bit unsigned value can exceed what qint64 holds.
bool isUnsignedInteger(int typeId)
{
    switch (typeId) {
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isReal(int typeId)
{
    return typeId == QMetaType::Double || typeId == QMetaType::Float;
}

// Trimming lets a padded text such as " 42 " read as 42.
QString textForm(const QVariant &value)
{
    if (value.metaType().id() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray()).trimmed();
    return value.toString().trimmed();
}

// Truncates toward zero, saturating instead of overflowing; NaN has no integer.
qint64 truncateReal(double d)
{
    if (std::isnan(d))
        return 0;
    // The largest qint64, 2^63 - 1, has no exact double, so the bound is 2^63 itself and is
    // compared with >=.
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (d >= limit)
        return std::numeric_limits<qint64>::max();
    if (d <= -limit)
        return std::numeric_limits<qint64>::min();
    // The range checks must come first, as casting an out-of-range double is undefined. Here 2.7
    // gives 2 and -2.7 gives -2.
    return static_cast<qint64>(std::trunc(d));
}

} // namespace

qint64 parseInt(const QVariant &value)
{
    if (value.isNull())
        return 0;
    const int typeId = value.metaType().id();
    if (isSignedInteger(typeId))
        return value.toLongLong();
    if (isUnsignedInteger(typeId)) {
        const qulonglong u = value.toULongLong();
        constexpr auto max = static_cast<qulonglong>(std::numeric_limits<qint64>::max());
        // Values above the signed range stop at its maximum instead of wrapping to a negative
        // number.
        return u > max ? std::numeric_limits<qint64>::max() : static_cast<qint64>(u);
    }
    if (isReal(typeId))
        return truncateReal(value.toDouble());
    bool ok = false;
    // Only plain decimal integers pass: "12.5" gives 0, although the real 12.5 gives 12 above.
    const qint64 parsed = textForm(value).toLongLong(&ok, 10);
    return ok ? parsed : 0;
}

double parseDouble(const QVariant &value)
{
    if (value.isNull())
        return 0;
    const int typeId = value.metaType().id();
    if (isReal(typeId))
        return value.toDouble();
    // Whole numbers beyond 2^53 may be rounded, as a double cannot hold all of them.
    if (isSignedInteger(typeId))
        return static_cast<double>(value.toLongLong());
    if (isUnsignedInteger(typeId))
        return static_cast<double>(value.toULongLong());
    bool ok = false;
    const double parsed = textForm(value).toDouble(&ok);
    // "nan" and "inf" parse, but no amount of money is either.
    return ok && std::isfinite(parsed) ? parsed : 0;
}
