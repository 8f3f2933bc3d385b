#pragma once

#include "core/models/GameModel.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <optional>

// The overview's text forms and small rules, without the screen.
namespace overviewFigures {

// Rounded to whole units; from 1000 on with commas every three digits (1,235);
// smaller and negative amounts without.
QString fmt(double amount);
// "Rs. 1,235".
QString money(double amount);
// "05 Mar, 2025".
QString todayFormatted(const QDate &today);
// The table's name, or "Deleted table" when the club has no table with that id.
QString tableName(qint64 tableId, const QHash<qint64, QString> &names);
// "1h 5m" from a full hour on, else "59m"; "0m" when a time is missing or unreadable.
QString duration(const GameModel &game);
// The start as stored ("N/A" without one) and its date as year-month-day ("N/A"
// when it does not read).
QString startText(const GameModel &game);
QString startDate(const GameModel &game);

} // namespace overviewFigures
