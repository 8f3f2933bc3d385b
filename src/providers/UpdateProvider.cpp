/*
 * Passes the run's first update check on to the service and answers later calls itself, from a
 * flag set before the check is awaited.
 */
#include "providers/UpdateProvider.h"

#include "services/AppUpdateService.h"

UpdateProvider::UpdateProvider(AppUpdateService &service, QObject *parent)
    : QObject(parent)
    , m_service(service)
{}

QString UpdateProvider::installedVersion()
{
    return AppUpdateService::installedVersion();
}

QCoro::Task<AppUpdateInfo> UpdateProvider::checkOncePerRun()
{
    if (m_checked)
        co_return AppUpdateInfo::none();
    m_checked = true;
    co_return co_await m_service.check();
}
