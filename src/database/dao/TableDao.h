#pragma once

#include "core/models/TableModel.h"
#include "database/dao/SyncedRowDao.h"

#include <QList>

// SQL of the "tables" table: the club's tables, listed by local id.
//
// Besides the row states every synced store has, a table may be kept: gone from the
// service (deleted at another counter) while a game of this counter still runs on it,
// or named by a game whose table the service no longer has. A kept row (is_deleted 2)
// is in no list and never sent; its card stays while a game runs on it, and it gives
// the games that name it their table on the service.
class TableDao : public SyncedRowDao<TableModel>
{
public:
    static TableDao &instance();

    // As SyncedRowDao::insert; a record whose service id a kept row holds takes that
    // row back into the lists.
    qint64 insert(const TableModel &record) const;
    // Removes the row, unless a game that has not ended names it: then the row is
    // kept (see above) until that game has ended.
    void hardDelete(qint64 id) const;
    // Kept rows on which a game runs, by local id.
    QList<TableModel> getKeptWithRunningGame() const;
    // A kept row standing for a table of the service this counter never had (a game
    // pulled from the service names it); returns its id.
    qint64 insertKept(qint64 serverId, qint64 clubId) const;
    // A row deleted here whose deletion the service refused: it is listed again.
    void revive(qint64 id) const;

private:
    TableDao();
};
