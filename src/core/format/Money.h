#pragma once

#include <QString>
#include <QtGlobal>

// Money as the counter adds, compares and rounds it: whole paisa in 64-bit integers.
// Amounts are stored and sent as rupees in doubles (the columns keep their types); a
// sum of doubles drifts (0.01 + 2.01 + 0.48 is 2.4999999999999996 and would show as
// Rs 2), so every amount becomes paisa before it is added, and only a finished
// amount goes back to rupees. Halves round away from zero, as a shopkeeper does.
namespace money {

// Rupees to paisa, rounded to the nearest paisa (half away from zero); 0 for a value
// that is not a finite amount.
qint64 toPaisa(double rupees);
double toRupees(qint64 paisa);
// unit × quantity, each unit at its paisa.
qint64 linePaisa(double unitCost, qint64 quantity);
// Whole rupees, half away from zero: 250 paisa is 3, −250 is −3.
qint64 wholeRupees(qint64 paisa);
// "3" for 2.50: what the screens show where they show whole rupees.
QString wholeText(double rupees);
// "2.50": two decimals, exact to the paisa.
QString decimalsText(qint64 paisa);

} // namespace money
