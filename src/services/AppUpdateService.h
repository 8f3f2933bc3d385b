#pragma once

#include "core/models/AppUpdateInfo.h"

#include <QCoroTask>
#include <QString>

#include <chrono>

class QJsonObject;
class QJsonValue;

// Asks the club service for the latest published version of the program. Never
// fails: any problem on the way means "no update".
class AppUpdateService
{
public:
    // The version of this build.
    static QString installedVersion();

    QCoro::Task<AppUpdateInfo> check();

    // > 0 when published is newer than installed, 0 when equal, < 0 when older.
    // Public so its rules can be checked on their own.
    static qint64 compareSemver(const QString &published, const QString &installed);

    // How long the check waits for the service (6 s); tests use a short one.
    void setTimeout(std::chrono::milliseconds limit) { m_timeout = limit; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    static constexpr std::chrono::milliseconds kDefaultTimeout{6000};

private:
    static AppUpdateInfo read(const QJsonObject &data);
    static std::optional<QString> downloadAddress(const QString &value);
    static bool isRequired(const QJsonValue &value);

    std::chrono::milliseconds m_timeout = kDefaultTimeout;
};
