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

// The signed-in user's id, which new and fetched rows carry as their club id.
qint64 clubId();

} // namespace serveritem
