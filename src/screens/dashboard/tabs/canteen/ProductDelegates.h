#pragma once

#include "screens/dashboard/tabs/RecordPaint.h"

// Row actions of the canteen tab, as actionTriggered reports them.
namespace productActions = editDeleteActions;

namespace productDelegates {
// The product table's row: cart icon, name and row code; category badge; unit
// price; stock with "LOW STOCK" under it when low; sync state; edit and delete.
RecordRowDelegate *row(QObject *parent = nullptr);
// The mobile card of a product: cart icon, name and row code, a "LOW STOCK"
// chip when low and the two buttons; under them the category badge, the price
// and the stock in pieces (red when low).
RecordRowDelegate *card(QObject *parent = nullptr);
} // namespace productDelegates

namespace productPaint {
// The category badge (`CategoryBadge`) as a pill at the left of `box`; answers its width.
int categoryBadge(QPainter &painter, const QString &category, const QRect &box);
} // namespace productPaint
