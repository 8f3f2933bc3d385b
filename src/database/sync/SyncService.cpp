#include "database/sync/SyncService.h"

#include "database/sync/EntitySync.h"
#include "database/repositories/ExpenseRepository.h"
#include "database/repositories/GameRepository.h"
#include "database/repositories/MemberRepository.h"
#include "database/repositories/PricelistRepository.h"
#include "database/repositories/ProductRepository.h"
#include "database/repositories/TableRepository.h"

#include <QtDebug>

#include <exception>

namespace {

// Awaits one run and keeps its error instead of letting it cut the others short.
QCoro::Task<> capture(SyncService::Run run, std::exception_ptr *firstError)
{
    try {
        co_await run();
    } catch (...) {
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

std::vector<SyncService::Run> SyncService::runs() const
{
    if (m_testRuns)
        return *m_testRuns;
    return {
        [] { return TableRepository::instance().syncWithServer(); },
        [] { return PricelistRepository::instance().syncWithServer(); },
        [] { return ExpenseRepository::instance().syncWithServer(); },
        [] { return MemberRepository::instance().syncWithServer(); },
        [] { return ProductRepository::instance().syncWithServer(); },
    };
}

QCoro::Task<> SyncService::syncGames()
{
    // After the lists: a game goes out naming its table, members and products by the
    // service's ids, so those are created there first, and the pull finds here the
    // rows the service's games name.
    co_await GameRepository::instance().syncPending();
    // Then the tickets settled here: their games are on the service now.
    co_await GameRepository::instance().sendSettlements();
    co_await GameRepository::instance().syncWithServer();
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
    for (const Run &run : runs())
        started.push_back(capture(run, &firstError));
    for (QCoro::Task<> &task : started)
        co_await std::move(task);
    if (!m_testRuns)
        co_await capture([this] { return syncGames(); }, &firstError);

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
