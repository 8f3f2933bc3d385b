/*
 * Recognises that the service's records are in another state than the one last pulled, and keeps
 * the mode in which everything is read and sent again. Its state lives among the sync cursors: the
 * last seen epoch, and one mark for each store still to be read in full. begin() sets the marks,
 * isRestoring() reads them and finished() drops them store by store.
 */
#include "database/sync/ServiceRestore.h"

#include "core/network/ApiException.h"
#include "core/session/SyncCursors.h"
#include "database/dao/DaoSql.h"
#include "database/dao/SyncNoticeDao.h"
#include "database/sync/SyncedStores.h"

#include <QtDebug>

namespace serviceRestore {

namespace {

// Kept beside the cursors, so that what forgets them forgets these too.
const QString kEpoch = QStringLiteral("epoch");
const QString kRestoringPrefix = QStringLiteral("restoring_");

} // namespace

bool isServiceRestored(const std::exception &e)
{
    if (dynamic_cast<const ServiceRestored *>(&e))
        return true;
    const auto *api = dynamic_cast<const ApiException *>(&e);
    if (!api)
        return false;
    // Only a 410 whose errors name the epoch counts; any other 410 answers false, which leaves it
    // to be handled as an expired cursor.
    if (api->status() == 410)
        return api->answer().value(QStringLiteral("errors")).toMap().contains(QStringLiteral("epoch"));
    // A record not found by a service whose records are not the ones last pulled: it
    // lost the record, nobody deleted it.
    if (api->status() == 404) {
        const QString epoch = api->answer().value(QStringLiteral("epoch")).toString();
        const auto seen = syncCursors::load(kEpoch);
        // Both identities are needed: with A kept, a 404 naming B means a restore, while one
        // naming A or nothing is an ordinary missing record.
        return !epoch.isEmpty() && seen && *seen != epoch;
    }
    return false;
}

void checkEpoch(const QString &epoch)
{
    if (epoch.isEmpty())
        return;
    const auto seen = syncCursors::load(kEpoch);
    if (!seen) {
        syncCursors::store(kEpoch, epoch);
        return;
    }
    // The kept epoch is not replaced here, so further pages of the other state throw as well until
    // begin() has forgotten it.
    if (*seen != epoch)
        throw ServiceRestored("the club service's records are not the ones this counter last pulled");
}

bool knowsEpoch()
{
    return syncCursors::load(kEpoch).has_value();
}

void begin()
{
    qWarning().noquote() << QStringLiteral("[SYNC] The club service lost records (restored from a backup); every "
                                           "list is read again and what it lacks is sent again");
    daosql::inTransaction([] {
        for (const char *table : {"member_changes", "stock_changes", "settlements"})
            daosql::run(
                QStringLiteral("UPDATE %1 SET state = 'pending' WHERE state = 'sent'").arg(QLatin1String(table)));
        SyncNoticeDao::instance().add(
            QStringLiteral("The club service's records were restored from a backup: this counter sends again what "
                           "the service lacks."));
    });
    // This drops the epoch and older marks too, so the new marks must be written after it.
    syncCursors::forgetAll();
    for (const syncedStores::Store &store : syncedStores::all()) {
        // Stores without a run are sent by their owner's run and get no mark. The key is built
        // from the table name, so isRestoring() finds it only for a cursor entity spelt the same.
        if (store.run)
            syncCursors::store(kRestoringPrefix + store.table, QStringLiteral("1"));
    }
}

bool isRestoring(const QString &cursorEntity)
{
    return syncCursors::load(kRestoringPrefix + cursorEntity).has_value();
}

void finished(const QString &cursorEntity)
{
    syncCursors::forget(kRestoringPrefix + cursorEntity);
}

} // namespace serviceRestore
