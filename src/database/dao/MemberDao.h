#pragma once

#include "core/models/MemberModel.h"
#include "database/dao/SyncedRowDao.h"

// SQL of the "members" table: members with their khata balance and ledger.
class MemberDao : public SyncedRowDao<MemberModel>
{
public:
    static MemberDao &instance();

    // Live rows by local id, keeping only the first row of each server id, so a
    // service member stored twice is never listed (or charged) twice.
    QList<MemberModel> getAll() const;
    // A record whose server id any row carries (deleted ones included) updates
    // that row and revives it; otherwise a new row.
    qint64 insert(const MemberModel &record) const;

private:
    MemberDao();
};
