#pragma once

#include <QString>

// The rule that a device serves one account only. The lock lives in local storage,
// which the service clients do not reach: whoever owns that storage hands an
// implementation to AuthService (AuthProvider does, for the running program).
class DeviceLock
{
public:
    virtual ~DeviceLock() = default;

    // True without a lock; otherwise only for the very e-mail and user id the
    // device is locked to.
    virtual bool isAccountAllowed(const QString &email, qint64 userId) = 0;
    // The e-mail the device is locked to, empty without a lock.
    virtual QString lockedEmail() = 0;
    // Replaces any lock by one for this account.
    virtual void lockTo(const QString &email, qint64 userId) = 0;
    virtual void clear() = 0;
};
