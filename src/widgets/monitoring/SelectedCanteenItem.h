#pragma once

#include "core/models/ProductModel.h"

#include <QList>

// A canteen product with a whole-number quantity: how canteen sales travel from
// the canteen picker to the table card, the settlement and the receipts.
struct SelectedCanteenItem
{
    ProductModel product;
    int quantity = 0;

    double total() const { return product.cost() * quantity; }
};

inline double canteenTotal(const QList<SelectedCanteenItem> &items)
{
    double sum = 0;
    for (const SelectedCanteenItem &item : items)
        sum += item.total();
    return sum;
}
