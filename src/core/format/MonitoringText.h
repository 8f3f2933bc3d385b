#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The text forms the live table screens show: clocks, short times, rates. Kept
// together so that the card, the pickers and the history dialogs agree.
namespace monitoringText {

// Elapsed game time: "mm:ss" under an hour, "hh:mm:ss" from an hour on; every
// field at least two digits (a 100-hour game shows three hour digits).
QString clock(qint64 elapsedSeconds);
// "hh:mm AM": 12-hour clock, two-digit hour and minute, English AM/PM.
QString shortTime(const QDateTime &time);
// A money value in plain decimal form with at least one digit after the point:
// 300.0, 12.5.
QString decimal(double value);
// A money value rounded to whole rupees: 1234.
QString whole(double value);
// The hour and minute of a stored game time, "7:05 PM"; "--" when absent; an
// unreadable text shows its hour and minute characters, or the whole text.
QString storedTime(const std::optional<QString> &text);
// The day and short month of a stored game time, "7 Mar"; "--" when absent.
QString storedDate(const std::optional<QString> &text);
// The current time in ms since the epoch, from Clock (cheap when it runs free).
qint64 nowMs();

} // namespace monitoringText
