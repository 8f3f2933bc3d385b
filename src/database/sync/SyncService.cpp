/*
 * Runs the stores' synchronisations in two phases, the lists concurrently and then the rest one by
 * one, behind a busy flag. Each run is wrapped so that its error is kept rather than thrown, which
 * lets the others end before the first error is raised to the caller.
 */
#include "database/sync/SyncService.h"

#include "database/sync/EntitySync.h"

#include <QtDebug>

#include <exception>

namespace {

// Awaits one run and keeps its error instead of letting it cut the others short.
QCoro::Task<> capture(SyncService::Run run, std::exception_ptr *firstError)
{
    try {
        co_await run();
    } catch (...) {
        // The first to fail in time wins, whatever its place in the list; later errors are
        // dropped.
        if (!*firstError)
            *firstError = std::current_exception();
    }
}

} // namespace

SyncService &SyncService::instance()
{
    static SyncService service;
    return service;
}

std::vector<SyncService::Run> SyncService::runs(syncedStores::Phase phase) const
{
    std::vector<Run> runs;
    if (m_testRuns) {
        if (phase == syncedStores::Phase::Lists)
            runs = *m_testRuns;
        return runs;
    }
    for (const syncedStores::Store &store : syncedStores::all()) {
        if (store.phase == phase)
            runs.push_back(store.run);
    }
    return runs;
}

QCoro::Task<bool> SyncService::syncAll()
{
    if (m_busy) {
        qDebug().noquote() << QStringLiteral("[SYNC] A synchronisation is already running");
        co_return false;
    }
    m_busy = true;
    qDebug().noquote() << QStringLiteral("[SYNC] Synchronisation started");

    // Tasks start at once, so all six are under way before the first is awaited.
    std::exception_ptr firstError;
    std::vector<QCoro::Task<>> started;
    for (const Run &run : runs(syncedStores::Phase::Lists))
        started.push_back(capture(run, &firstError));
    // The tasks hold a pointer to firstError in this coroutine's frame, so each must have ended
    // before the function returns.
    for (QCoro::Task<> &task : started)
        co_await std::move(task);
    for (const Run &run : runs(syncedStores::Phase::AfterLists))
        co_await capture(run, &firstError);

    // Cleared before the signal, so that a slot called directly by finished() can already start
    // another run.
    m_busy = false;
    emit finished();
    if (firstError) {
        try {
            std::rethrow_exception(firstError);
        } catch (const std::exception &e) {
            qDebug().noquote() << QStringLiteral("[SYNC ERROR] Synchronisation failed: %1").arg(entitysync::describe(e));
            throw;
        }
    }
    qDebug().noquote() << QStringLiteral("[SYNC] Synchronisation finished");
    co_return true;
}
