#pragma once

#include <QVariant>

// Lenient readers for values whose type depends on where a map came from: SQLite
// rows give qlonglong, double or QString, service JSON gives double for every
// number, and older rows may hold numbers as text. Neither ever fails.

// Absent → 0; an integer → itself; a real → truncated toward zero; anything else →
// its text parsed as a decimal integer, 0 when that fails.
qint64 parseInt(const QVariant &value);

// Absent → 0; a real → itself; an integer → converted; anything else → its text
// parsed as a decimal number, 0 when that fails (or when it is not finite).
double parseDouble(const QVariant &value);
