#pragma once

#include "core/models/PriceListModel.h"
#include "database/dao/SyncedRowDao.h"

// SQL of the "pricelists" table: game types with their price, listed by local id.
class PricelistDao : public SyncedRowDao<PriceListModel>
{
public:
    static PricelistDao &instance();

private:
    PricelistDao();
};
