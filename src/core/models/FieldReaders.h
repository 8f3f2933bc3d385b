#pragma once

#include <QList>
#include <QVariant>

#include <optional>

// Shared reading and writing steps of the record maps. Only the record sources
// use these; everyone else goes through the records' fromJson/toJson.
namespace fieldreaders {

// A key that is missing or holds a null value (a NULL column, a JSON null).
bool isAbsent(const QVariantMap &map, const char *key);

// The value as a whole number when it is one: an integer type, or a finite real
// without fraction that fits (JSON hands every number over as a double).
std::optional<qint64> exactInteger(const QVariant &value);

// Strict readers. "required": absent or wrong type throws RecordReadError.
// "...Or": absent gives the default, a wrong type throws. "optional": absent or a
// wrong type gives no value.
qint64 requiredInt(const QVariantMap &map, const char *record, const char *key);
int requiredInt32(const QVariantMap &map, const char *record, const char *key);
int int32Or(const QVariantMap &map, const char *record, const char *key, int fallback);
std::optional<qint64> optionalInt(const QVariantMap &map, const char *key);
std::optional<int> optionalInt32(const QVariantMap &map, const char *key);

QString requiredText(const QVariantMap &map, const char *record, const char *key);
QString textOr(const QVariantMap &map, const char *record, const char *key, const QString &fallback);
std::optional<QString> optionalText(const QVariantMap &map, const char *key);

double requiredNumber(const QVariantMap &map, const char *record, const char *key);
double numberOr(const QVariantMap &map, const char *record, const char *key, double fallback);

// Lenient readers for games: never throw.
// An id "as given": whole numbers, integral reals and integer texts; otherwise none.
std::optional<qint64> lenientId(const QVariantMap &map, const char *key);
std::optional<qint64> lenientId(const QVariant &value);
// A text, or the text form of a number; otherwise the fallback / none.
QString lenientText(const QVariantMap &map, const char *key, const QString &fallback);
std::optional<QString> lenientOptionalText(const QVariantMap &map, const char *key);
std::optional<QString> lenientOptionalText(const QVariant &value);

int clampToInt(qint64 value);

// Compact JSON text of a list, as stored in the text columns of games and members.
QString compactJsonText(const QVariantList &list);

template <typename T>
QVariant orNull(const std::optional<T> &value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace fieldreaders
