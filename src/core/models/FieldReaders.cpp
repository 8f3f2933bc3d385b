/*
 * Reads typed values out of variant maps with differing strictness. The required readers throw a
 * RecordReadError naming record and field; the "Or" readers use their fallback for an absent value
 * but still throw on a wrong type; the optional readers answer nullopt for both. The lenient ones
 * also convert between numbers and text. Whole numbers pass through exactInteger(), or a plain
 * decimal parse for text ids, so a fraction is refused and not cut off.
 */
#include "core/models/FieldReaders.h"

#include "core/models/RecordReadError.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <limits>

namespace fieldreaders {

namespace {

// A missing key gives an invalid QVariant, which is null too, so a missing key and a JSON null are
// treated alike.
QVariant valueOf(const QVariantMap &map, const char *key)
{
    return map.value(QString::fromLatin1(key));
}

[[noreturn]] void fail(const char *record, const char *key, const char *problem)
{
    throw RecordReadError(QString::fromLatin1(record), QString::fromLatin1(key), QString::fromLatin1(problem));
}

// Booleans and numeric texts are left out on purpose of the type check: true is not read as 1, nor
// "5" as 5.
bool isNumber(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isText(const QVariant &value)
{
    return value.metaType().id() == QMetaType::QString;
}

// Takes an optional so that a failed read passes straight through; a value outside int becomes
// nullopt instead of wrapping.
std::optional<int> toInt32(std::optional<qint64> value)
{
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

} // namespace

bool isAbsent(const QVariantMap &map, const char *key)
{
    return valueOf(map, key).isNull();
}

std::optional<qint64> exactInteger(const QVariant &value)
{
    if (value.isNull() || !isNumber(value))
        return std::nullopt;
    const int typeId = value.metaType().id();
    if (typeId == QMetaType::Double || typeId == QMetaType::Float) {
        const double d = value.toDouble();
        // 2^63 itself is out of range; every double below it converts exactly.
        if (!std::isfinite(d) || d != std::trunc(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    if (typeId == QMetaType::ULongLong || typeId == QMetaType::ULong) {
        const qulonglong u = value.toULongLong();
        // Above the signed maximum the cast would turn the value negative.
        if (u > static_cast<qulonglong>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(u);
    }
    // The remaining number types all fit in 64 signed bits.
    return value.toLongLong();
}

qint64 requiredInt(const QVariantMap &map, const char *record, const char *key)
{
    const QVariant value = valueOf(map, key);
    // Checked before the type, so that the error tells a missing value from a wrong one.
    if (value.isNull())
        fail(record, key, "is missing");
    const auto n = exactInteger(value);
    if (!n)
        fail(record, key, "must be an integer");
    return *n;
}

// Can fail in three ways: missing, not an integer, or too large for int. 3000000000 passes
// requiredInt() and is refused here.
int requiredInt32(const QVariantMap &map, const char *record, const char *key)
{
    const auto n = toInt32(requiredInt(map, record, key));
    if (!n)
        fail(record, key, "is out of range");
    return *n;
}

int int32Or(const QVariantMap &map, const char *record, const char *key, int fallback)
{
    // The fallback stands in for an absent value alone; a value that is present but wrong still
    // throws.
    if (isAbsent(map, key))
        return fallback;
    return requiredInt32(map, record, key);
}

std::optional<qint64> optionalInt(const QVariantMap &map, const char *key)
{
    return exactInteger(valueOf(map, key));
}

// Out of range counts as absent here, where requiredInt32() would throw.
std::optional<int> optionalInt32(const QVariantMap &map, const char *key)
{
    return toInt32(optionalInt(map, key));
}

QString requiredText(const QVariantMap &map, const char *record, const char *key)
{
    const QVariant value = valueOf(map, key);
    if (value.isNull())
        fail(record, key, "is missing");
    if (!isText(value))
        fail(record, key, "must be a text");
    return value.toString();
}

QString textOr(const QVariantMap &map, const char *record, const char *key, const QString &fallback)
{
    // An empty text is present, so it is returned and the fallback is not used.
    if (isAbsent(map, key))
        return fallback;
    return requiredText(map, record, key);
}

std::optional<QString> optionalText(const QVariantMap &map, const char *key)
{
    const QVariant value = valueOf(map, key);
    if (value.isNull() || !isText(value))
        return std::nullopt;
    return value.toString();
}

double requiredNumber(const QVariantMap &map, const char *record, const char *key)
{
    const QVariant value = valueOf(map, key);
    if (value.isNull())
        fail(record, key, "is missing");
    if (!isNumber(value))
        fail(record, key, "must be a number");
    // Integers are accepted and widened; beyond 2^53 a double may no longer hold them exactly.
    return value.toDouble();
}

double numberOr(const QVariantMap &map, const char *record, const char *key, double fallback)
{
    if (isAbsent(map, key))
        return fallback;
    return requiredNumber(map, record, key);
}

std::optional<qint64> lenientId(const QVariantMap &map, const char *key)
{
    return lenientId(valueOf(map, key));
}

// Reads an id sent as a number or as text. " 42 " gives 42, while "42a", "4.5" and an empty text
// give nullopt.
std::optional<qint64> lenientId(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    // A number with a fraction ends here as nullopt.
    if (isNumber(value))
        return exactInteger(value);
    if (isText(value)) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok, 10);
        if (ok)
            return n;
    }
    return std::nullopt;
}

std::optional<QString> lenientOptionalText(const QVariantMap &map, const char *key)
{
    return lenientOptionalText(valueOf(map, key));
}

// Numbers become their text, 42 giving "42", and bytes are read as UTF-8. Other types, booleans
// and lists among them, give nullopt.
std::optional<QString> lenientOptionalText(const QVariant &value)
{
    if (value.isNull())
        return std::nullopt;
    if (isText(value) || isNumber(value))
        return value.toString();
    if (value.metaType().id() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return std::nullopt;
}

QString lenientText(const QVariantMap &map, const char *key, const QString &fallback)
{
    // The fallback also covers a value of an unusable type, unlike in textOr().
    return lenientOptionalText(map, key).value_or(fallback);
}

// Stops at the nearest limit where toInt32() gives up: 3000000000 becomes 2147483647.
int clampToInt(qint64 value)
{
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(value);
}

QString compactJsonText(const QVariantList &list)
{
    // Compact form has no blanks or line breaks between elements; an empty list gives "[]".
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(list)).toJson(QJsonDocument::Compact));
}

} // namespace fieldreaders
