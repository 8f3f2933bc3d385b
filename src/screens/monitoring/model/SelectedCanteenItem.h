#pragma once

#include "core/format/Money.h"
#include "core/models/SelectedCanteenItem.h"

#include <QList>

// The sum of the lines, as the card bills them: unit cost × quantity each, in paisa.
inline double canteenTotal(const QList<SelectedCanteenItem> &items)
{
    qint64 paisa = 0;
    for (const SelectedCanteenItem &item : items)
        paisa += money::linePaisa(item.product.cost(), item.quantity);
    return money::toRupees(paisa);
}
