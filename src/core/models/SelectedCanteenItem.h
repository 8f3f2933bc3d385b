#pragma once

#include "core/models/ProductModel.h"

// A canteen product with a whole-number quantity: how canteen items travel from
// the canteen picker to the table card, the settlement, the receipts and the
// printer.
struct SelectedCanteenItem
{
    ProductModel product;
    int quantity = 0;

    // What the line costs at the product's current price.
    double lineTotal() const { return product.cost() * quantity; }

    bool operator==(const SelectedCanteenItem &) const = default;
};
