#pragma once

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class DeviceLock;

// Login, password recovery and logout against the club service, and the rule that
// a device serves one account only. login and forgotPassword never throw: they
// give nothing on success and the message to show on failure.
class AuthService
{
public:
    // The full synchronisation run after every login. Its failures are ignored.
    using FullSync = std::function<QCoro::Task<>()>;

    static AuthService &instance();

    // email as the user typed it, trimmed; password exactly as typed.
    QCoro::Task<std::optional<QString>> login(QString email, QString password);
    QCoro::Task<std::optional<QString>> forgotPassword(QString email);
    // Tells the service, then forgets the session whatever the service said.
    QCoro::Task<> logout();

    // Installed by whoever owns the synchronisation; until then a login syncs nothing.
    void setFullSync(FullSync sync) { m_fullSync = std::move(sync); }
    // The one-account-per-device rule; without one a login locks nothing.
    void setDeviceLock(DeviceLock *lock) { m_deviceLock = lock; }

    static QString genericFailureText(); // "Something went wrong. Please try again."
    static QString lockedDeviceText(const QString &lockedEmail);

    AuthService(const AuthService &) = delete;
    AuthService &operator=(const AuthService &) = delete;

private:
    AuthService() = default;

    QCoro::Task<std::optional<QString>> loginSteps(QString email, QString password, bool *sessionSaved);
    QCoro::Task<bool> lockedAccountStillExists(QString lockedEmail);
    QCoro::Task<> runFullSync();

    FullSync m_fullSync;
    DeviceLock *m_deviceLock = nullptr;
};
