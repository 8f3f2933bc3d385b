#pragma once

#include "screens/dashboard/tabs/RecordPaint.h"

// Row actions of the pricing tab, as actionTriggered reports them.
namespace pricingActions = editDeleteActions;

namespace pricingDelegates {
// A desktop row: drink symbol, the game type over its billing type, the cost
// with "Rs.", the sync state, edit and delete.
RecordRowDelegate *row(QObject *parent = nullptr);
// A mobile card: drink symbol, game type, billing type, the cost; the buttons at its right.
RecordRowDelegate *card(QObject *parent = nullptr);
} // namespace pricingDelegates
