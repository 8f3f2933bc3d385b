#pragma once

#include "core/models/ProductModel.h"
#include "database/dao/SyncedRowDao.h"

// SQL of the "products" table: canteen products with their stock, listed by local id.
class ProductDao : public SyncedRowDao<ProductModel>
{
public:
    static ProductDao &instance();

    // Always a new row: products are not looked up by server id on insert.
    qint64 insert(const ProductModel &record) const { return insertNew(record); }

private:
    ProductDao();
};
