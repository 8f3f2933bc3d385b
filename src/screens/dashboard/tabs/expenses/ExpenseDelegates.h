#pragma once

#include "screens/dashboard/tabs/RecordPaint.h"

// Row actions of the expense tab, as actionTriggered reports them.
namespace expenseActions = editDeleteActions;

namespace expenseDelegates {
// The expense table's row: receipt icon and description; amount; calendar icon
// and billing date; sync state; edit and delete.
RecordRowDelegate *row(QObject *parent = nullptr);
// The mobile card of an expense: receipt icon, description, and under it the
// amount and the billing date; edit and delete one above the other at the right.
RecordRowDelegate *card(QObject *parent = nullptr);
} // namespace expenseDelegates
