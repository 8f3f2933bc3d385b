#pragma once

#include "core/models/AppUpdateInfo.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

class AppUpdateService;

// Whether a newer version of the program is published, asked once per run: the
// first signed-in shell asks, every later one (another shell, after a logout and a
// new login) is answered "none" at once. The root keeps one for the whole run.
class UpdateProvider : public QObject
{
    Q_OBJECT
public:
    explicit UpdateProvider(AppUpdateService &service, QObject *parent = nullptr);

    // The version of this build.
    static QString installedVersion();

    // The service's answer for the first caller of the run; none for every later
    // one, without asking, even when the first check failed or is still running.
    QCoro::Task<AppUpdateInfo> checkOncePerRun();

private:
    AppUpdateService &m_service;
    // Set before the first check starts, so a second shell opened while it runs
    // does not ask again.
    bool m_checked = false;
};
