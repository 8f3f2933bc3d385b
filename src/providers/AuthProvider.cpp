/*
 * Passes sign-in, password recovery and sign-out on to the service and tells the screens through
 * changed(). The provider may be destroyed while an answer is awaited, so a QPointer is checked
 * before any member is touched again; the result is returned either way.
 */
#include "providers/AuthProvider.h"

#include "core/session/SessionManager.h"

#include "database/repositories/StoredDeviceLock.h"
#include "services/AuthService.h"

#include <QPointer>

AuthProvider::AuthProvider(QObject *parent)
    : QObject(parent)
    , m_service(AuthService::instance())
{
    m_service.setDeviceLock(&StoredDeviceLock::instance());
}

void AuthProvider::setLoading(bool loading)
{
    m_isLoading = loading;
    emit changed();
}

QCoro::Task<bool> AuthProvider::login(QString email, QString password)
{
    // The old message goes with the first notification, so no screen shows it
    // beside a spinner.
    m_errorMessage.reset();
    setLoading(true);

    const QPointer<AuthProvider> self(this);
    const std::optional<QString> failure = co_await m_service.login(email, password);
    if (!self)
        co_return !failure;

    setLoading(false);
    if (failure)
        m_errorMessage = failure;
    // setLoading(false) has already notified, but before the message was set; this second signal
    // lets the screens show it.
    emit changed();
    co_return !failure;
}

QCoro::Task<std::optional<QString>> AuthProvider::forgotPassword(QString email)
{
    setLoading(true);
    const QPointer<AuthProvider> self(this);
    const std::optional<QString> failure = co_await m_service.forgotPassword(email);
    if (self)
        setLoading(false);
    // The failure goes only to the caller; errorMessage() keeps what it held.
    co_return failure;
}

QCoro::Task<> AuthProvider::logout()
{
    const QPointer<AuthProvider> self(this);
    co_await m_service.logout();
    if (self)
        emit changed();
}

void AuthProvider::sessionExpired()
{
    m_errorMessage = QStringLiteral("Session expired. Please log in again.");
    // The message is set first, so the notification sent from here already carries it.
    setLoading(false);
    emit changed();
}

std::optional<QString> AuthProvider::takeSignInNotice()
{
    if (!SessionManager::instance().takeNotRememberedNotice())
        return std::nullopt;
    return QStringLiteral("This sign-in is not remembered: the system keyring is not available.");
}
