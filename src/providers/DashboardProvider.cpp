/*
 * Supplies the dashboard's counts and its load, sync and error state, while the records stay in
 * the providers it watches. Opening and refreshing share loadAll and differ only in the error
 * prefix; a sync runs the service first, then the same three loads. A run clears the old error,
 * holds a failure in a local and stores it at the end, if the object still exists.
 */
#include "providers/DashboardProvider.h"

#include "database/sync/SyncService.h"
#include "providers/FailureText.h"
#include "providers/PricelistProvider.h"
#include "providers/SettingsProvider.h"
#include "providers/TableProvider.h"

#include <exception>
#include <vector>

namespace {

// Awaits one load and keeps the first error instead of leaving the others
// unawaited.
QCoro::Task<> capture(QCoro::Task<> task, std::exception_ptr *firstError)
{
    try {
        co_await std::move(task);
    } catch (...) {
        // The tasks share this slot and may fail in any order, so the first failure to occur wins.
        if (!*firstError)
            *firstError = std::current_exception();
    }
}

} // namespace

DashboardProvider::DashboardProvider(PricelistProvider *pricelists, SettingsProvider *settings, TableProvider *tables,
                                     QObject *parent)
    : QObject(parent)
    , m_pricelists(pricelists)
    , m_settings(settings)
    , m_tables(tables)
{
    // Connections end with either side, so a torn-down dashboard stops listening.
    connect(m_pricelists, &PricelistProvider::changed, this, &DashboardProvider::changed);
    connect(m_settings, &SettingsProvider::changed, this, &DashboardProvider::changed);
    connect(m_tables, &TableProvider::changed, this, &DashboardProvider::changed);
}

// A QPointer turns null when its provider is destroyed, so the count then reads 0 instead of
// following a dangling pointer.
int DashboardProvider::totalTables() const
{
    return m_tables ? int(m_tables->tables().size()) : 0;
}

int DashboardProvider::totalPricelists() const
{
    return m_pricelists ? int(m_pricelists->pricelists().size()) : 0;
}

int DashboardProvider::unsyncedTables() const
{
    return m_tables ? m_tables->unsyncedCount() : 0;
}

int DashboardProvider::unsyncedPricelists() const
{
    return m_pricelists ? m_pricelists->unsyncedCount() : 0;
}

QCoro::Task<> DashboardProvider::loadThree()
{
    // Tasks start at once: all three are under way before the first is awaited.
    std::exception_ptr firstError;
    // The tasks write to firstError in this coroutine's frame, so the loop below must await each
    // of them before the frame ends. After the first wait only locals are used.
    std::vector<QCoro::Task<>> started;
    if (m_settings)
        started.push_back(capture(m_settings->fetchUserData(), &firstError));
    if (m_tables)
        started.push_back(capture(m_tables->loadTables(), &firstError));
    if (m_pricelists)
        started.push_back(capture(m_pricelists->loadPricelists(), &firstError));
    for (QCoro::Task<> &task : started)
        co_await std::move(task);
    if (firstError)
        std::rethrow_exception(firstError);
}

QCoro::Task<> DashboardProvider::loadAll(QString failurePrefix)
{
    m_isLoading = true;
    m_error.reset();
    emit changed();
    const QPointer<DashboardProvider> self(this);
    std::optional<QString> failure;
    try {
        co_await loadThree();
    } catch (...) {
        failure = failurePrefix + failureText(std::current_exception());
    }
    // The dashboard may be destroyed during the wait; self lives in the coroutine frame, so it can
    // be tested before a member is touched.
    if (!self)
        co_return;
    m_error = failure;
    m_isLoading = false;
    emit changed();
}

QCoro::Task<> DashboardProvider::initializeDashboard()
{
    co_await loadAll(QStringLiteral("Failed to load dashboard: "));
}

QCoro::Task<> DashboardProvider::refreshDashboard()
{
    co_await loadAll(QStringLiteral("Failed to refresh dashboard: "));
}

QCoro::Task<> DashboardProvider::syncAllData()
{
    // The flag is set before the first wait, so a second call during a sync returns here without a
    // notice.
    if (m_isSyncing)
        co_return;
    m_isSyncing = true;
    m_error.reset();
    emit changed();
    const QPointer<DashboardProvider> self(this);
    std::optional<QString> failure;
    try {
        co_await SyncService::instance().syncAll();
        // Needed between the two waits, because loadThree reads members.
        if (!self)
            co_return;
        co_await loadThree();
    } catch (...) {
        failure = QStringLiteral("Sync failed: ") + failureText(std::current_exception());
    }
    if (!self)
        co_return;
    m_error = failure;
    m_isSyncing = false;
    emit changed();
}
