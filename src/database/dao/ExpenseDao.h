#pragma once

#include "core/models/ExpenseModel.h"
#include "database/dao/SyncedRowDao.h"

// SQL of the "expenses" table, listed by date (newest first), then by local id
// descending within one date.
class ExpenseDao : public SyncedRowDao<ExpenseModel>
{
public:
    static ExpenseDao &instance();

    // Always a new row: expenses are not looked up by server id on insert.
    qint64 insert(const ExpenseModel &record) const { return insertNew(record); }

private:
    ExpenseDao();
};
