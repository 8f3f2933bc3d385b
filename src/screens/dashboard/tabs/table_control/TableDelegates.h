#pragma once

#include "screens/dashboard/tabs/RecordPaint.h"

#include <functional>

// Row actions of the table control tab, as actionTriggered reports them.
namespace tableActions = editDeleteActions;

// Whether a table has a running game (its buttons are then drawn grey).
using TableActive = std::function<bool(qint64 tableId)>;

namespace tableDelegates {
// A desktop row: table symbol and name, the minutes chip, the sync state, the
// edit and delete buttons.
RecordRowDelegate *row(TableActive active, QObject *parent = nullptr);
// A mobile card: table symbol, name, the minutes chip, "ACTIVE" and the sync
// badge; the buttons at its right.
RecordRowDelegate *card(TableActive active, QObject *parent = nullptr);
} // namespace tableDelegates
