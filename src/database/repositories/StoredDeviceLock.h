#pragma once

#include "services/DeviceLock.h"

// The device lock kept in the local database (LockedAccountDao).
class StoredDeviceLock : public DeviceLock
{
public:
    static StoredDeviceLock &instance();

    bool isAccountAllowed(const QString &email, qint64 userId) override;
    QString lockedEmail() override;
    void lockTo(const QString &email, qint64 userId) override;
    void clear() override;

private:
    StoredDeviceLock() = default;
};
