#pragma once

#include <QDateTime>
#include <QString>

// Text forms shared by the printed receipt and its on-screen preview.
namespace ReceiptFormat {

// Two decimals and " PKR": "800.00 PKR". A value that rounds to zero is never "-0.00".
QString amount(double value);
// "PKR " and the amount rounded to whole rupees: "PKR 800".
QString wholeRupees(double value);
// 12-hour clock with two-digit hour and minute and AM/PM: "07:05 PM".
QString clockTime(const QDateTime &time);
// "d/M/yyyy HH:mm": "7/3/2025 19:05".
QString dateTime(const QDateTime &time);
// "2h 5m", "5m 3s", "59s"; a negative span counts as none.
QString duration(qint64 msecs);

} // namespace ReceiptFormat
