#pragma once

#include "core/models/TableModel.h"
#include "database/dao/SyncedRowDao.h"

// SQL of the "tables" table: the club's tables, listed by local id.
class TableDao : public SyncedRowDao<TableModel>
{
public:
    static TableDao &instance();

private:
    TableDao();
};
