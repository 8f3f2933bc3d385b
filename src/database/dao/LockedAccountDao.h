#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The one-account-per-device lock: table locked_account, holding at most one row
// ("id", "email", "user_id", "locked_at"). A failing statement throws DatabaseError.
class LockedAccountDao
{
public:
    static LockedAccountDao &instance();

    // The row the device is locked to, or none.
    std::optional<QVariantMap> getLockedAccount();
    // True without a lock; otherwise only for the very e-mail (exact text, letter
    // case included) and user id the device is locked to.
    bool isAccountAllowed(const QString &email, qint64 userId);
    // Replaces any lock by one for this account, stamped with the current time.
    void saveLockedAccount(const QString &email, qint64 userId);
    void clearLockedAccount();

    LockedAccountDao(const LockedAccountDao &) = delete;
    LockedAccountDao &operator=(const LockedAccountDao &) = delete;

private:
    LockedAccountDao() = default;
};
