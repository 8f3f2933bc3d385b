#pragma once

#include <QVariant>

#include <optional>

// How the stores read the loosely typed fields of the service's list items.
namespace serveritem {

// The value's text form parsed as a decimal integer ("12", 12, 12.0 → 12);
// none for anything else ("12.5", "x", absent).
std::optional<qint64> integerFromText(const QVariant &value);

// The value's text form parsed as a number; none when that fails.
std::optional<double> numberFromText(const QVariant &value);

// A money or stock field of a service item that must be read: its text form
// parsed. Throws entitysync::UnreadableItem when it is absent, null or does not
// parse ("1,500.00"), so that the item is skipped rather than stored as 0.
double requiredNumber(const QVariantMap &item, const QString &key);
qint64 requiredInteger(const QVariantMap &item, const QString &key);

// The signed-in user's id, which new and fetched rows carry as their club id.
qint64 clubId();

} // namespace serveritem
