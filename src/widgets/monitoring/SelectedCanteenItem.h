#pragma once

#include "core/models/SelectedCanteenItem.h"

#include <QList>

// The sum of the lines, as the card bills them: unit cost × quantity each.
inline double canteenTotal(const QList<SelectedCanteenItem> &items)
{
    double sum = 0;
    for (const SelectedCanteenItem &item : items)
        sum += item.lineTotal();
    return sum;
}
