#pragma once

#include <QString>

// Text forms of khata amounts and ledger lines.
namespace format {

// A rupee amount rounded to a whole number, halves away from zero, keeping its
// sign: 1499.6 → "1500", -0.5 → "-1", 2.5 → "3".
QString wholeRupees(double amount);

// A ledger line's date, "dd MMM, yy | hh:mm a" in English ("05 Mar, 25 | 02:30 PM").
// The first blank becomes a "T" and the text is read as ISO-8601; the time is
// shown as written, never moved to another zone. A text that does not read as a
// date comes back unchanged.
QString ledgerDate(const QString &stored);

} // namespace format
