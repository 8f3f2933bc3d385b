/*
 * Signs staff in and out through the shared ApiClient and keeps the stored session and the device
 * lock in step with the outcome. A login runs in loginSteps: post the credentials, check the
 * answer, save the session, test the lock, lock the device, then synchronise. The public login
 * wraps those steps, turns an exception into a message and drops a session already saved. The sync
 * hook and the lock belong to the one shared instance.
 */
#include "services/AuthService.h"

#include "core/models/RecordReadError.h"
#include "core/models/UserModel.h"
#include "core/network/ApiClient.h"
#include "core/network/ApiConstants.h"
#include "core/network/ApiException.h"
#include "core/session/SessionManager.h"
#include "services/DeviceLock.h"
#include "services/ServiceAnswers.h"

#include <QDebug>
#include <QMetaType>

#include <exception>

namespace {

// True only for a real boolean false. A missing value, the number 0 or the text "false" do not
// count, so loginSteps goes on and lets the token check decide.
bool isFalse(const QVariant &value)
{
    return value.typeId() == QMetaType::Bool && !value.toBool();
}

using ServiceAnswers::isTrue;
using ServiceAnswers::messageOr;

QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Turns whatever a request or a step threw into the text the staff see.
QString failureText(const std::exception_ptr &error, const char *what)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        // The message of an ApiException is shown to the staff unchanged; anything else is logged
        // and replaced by the generic text.
        return e.message();
    } catch (...) {
        // Only the kind of failure goes to the log: never the password or the token.
        qWarning().noquote() << QStringLiteral("[AUTH] %1 failed: %2").arg(QLatin1String(what), describe(error));
        return AuthService::genericFailureText();
    }
}

} // namespace

AuthService &AuthService::instance()
{
    static AuthService service;
    return service;
}

QString AuthService::genericFailureText()
{
    return QStringLiteral("Something went wrong. Please try again.");
}

QString AuthService::lockedDeviceText(const QString &lockedEmail)
{
    return QStringLiteral("This device is locked to account \"%1\". Only one account is allowed per device.")
        .arg(lockedEmail);
}

QCoro::Task<std::optional<QString>> AuthService::login(QString email, QString password)
{
    bool sessionSaved = false;
    // C++ forbids co_await inside a catch block, and clearSession has to be awaited, so the
    // exception is kept here and handled after the block.
    std::exception_ptr error;
    try {
        co_return co_await loginSteps(email, password, &sessionSaved);
    } catch (...) {
        error = std::current_exception();
    }
    const QString message = failureText(error, "Login");
    // A login that fails after the session was stored must not leave the device
    // signed in: the next start would otherwise open the dashboard.
    if (sessionSaved)
        co_await SessionManager::instance().clearSession();
    co_return message;
}

QCoro::Task<std::optional<QString>> AuthService::loginSteps(QString email, QString password, bool *sessionSaved)
{
    JsonBody body;
    body.add(QStringLiteral("email"), email);
    body.add(QStringLiteral("password"), password);
    const QVariantMap answer = co_await ApiClient::instance().post(QString::fromLatin1(ApiConstants::login), body);

    if (isFalse(answer.value(QStringLiteral("status"))))
        co_return messageOr(answer, QStringLiteral("Login failed"));

    const QVariant tokenValue = answer.value(QStringLiteral("token"));
    // Only a text token counts. toString alone would turn a number such as 12 into "12"; here it
    // becomes empty and the login is refused.
    const QString token = tokenValue.typeId() == QMetaType::QString ? tokenValue.toString() : QString();
    if (token.isEmpty())
        co_return QStringLiteral("Invalid response from server");

    const QVariant userValue = answer.value(QStringLiteral("user"));
    if (!userValue.isValid() || userValue.isNull())
        co_return QStringLiteral("User data missing in response");
    // A missing or null user gets its own message above; another wrong type, such as a list,
    // throws and reaches the staff through failureText.
    if (userValue.typeId() != QMetaType::QVariantMap)
        throw RecordReadError(QStringLiteral("UserModel"), QStringLiteral("user"), QStringLiteral("is not an object"));
    const UserModel user = UserModel::fromJson(userValue.toMap());

    SessionManager &session = SessionManager::instance();
    // The flag is raised right after the save, so an exception in a later step makes login clear
    // the session again.
    co_await session.saveSession(user.email(), user.role(), token, user.id(), user.username());
    *sessionSaved = true;

    DeviceLock *lock = m_deviceLock;
    // The lock is checked with the e-mail as typed, the same text lockTo gets below, while the
    // session holds the one from the service.
    if (lock && !lock->isAccountAllowed(email, user.id())) {
        const QString lockedEmail = lock->lockedEmail();
        // Stays false when the lock refuses the account but names no e-mail; the lock is then
        // cleared without asking the service.
        bool exists = false;
        if (!lockedEmail.isEmpty())
            exists = co_await lockedAccountStillExists(lockedEmail);
        // The session is cleared first and the flag lowered after it: if clearSession throws, the
        // flag is still set and login tries the clearing again.
        if (exists) {
            qInfo().noquote() << "[AUTH] Login refused: this device is locked to another account";
            co_await session.clearSession();
            *sessionSaved = false;
            co_return lockedDeviceText(lockedEmail);
        }
        // The account the device was locked to is gone from the service: let the
        // new one take the device over.
        lock->clear();
    }
    if (lock)
        lock->lockTo(email, user.id());

    // Comes last, so session and lock are in place before the sync starts. runFullSync swallows
    // exceptions, so a failed sync still leaves a successful login.
    co_await runFullSync();
    co_return std::nullopt;
}

QCoro::Task<bool> AuthService::lockedAccountStillExists(QString lockedEmail)
{
    JsonBody body;
    body.add(QStringLiteral("email"), lockedEmail);
    try {
        const QVariantMap answer = co_await ApiClient::instance().post(QString::fromLatin1(ApiConstants::accountExists),
                                                                       body);
        // A reply that isTrue rejects counts as gone, and loginSteps then clears the lock.
        co_return isTrue(answer.value(QStringLiteral("exists")));
    } catch (...) {
        // Unable to ask: keep the lock rather than hand the device to another account.
        qInfo().noquote() << "[AUTH] Account check failed; the device lock stays:"
                          << describe(std::current_exception());
        co_return true;
    }
}

QCoro::Task<> AuthService::runFullSync()
{
    // A copy: the hook may be replaced while this one is still running.
    const FullSync sync = m_fullSync;
    if (!sync)
        co_return;
    try {
        co_await sync();
    } catch (...) {
        qWarning().noquote() << "[SYNC ERROR] Full synchronisation after login:" << describe(std::current_exception());
    }
}

QCoro::Task<std::optional<QString>> AuthService::forgotPassword(QString email)
{
    std::exception_ptr error;
    try {
        JsonBody body;
        body.add(QStringLiteral("email"), email);
        const QVariantMap answer = co_await ApiClient::instance().post(
            QString::fromLatin1(ApiConstants::forgotPassword), body);
        // Stricter than login: success needs a status that isTrue accepts, while login only stops
        // on an explicit false.
        if (isTrue(answer.value(QStringLiteral("status"))))
            co_return std::nullopt;
        co_return messageOr(answer, QStringLiteral("Request failed"));
    } catch (...) {
        error = std::current_exception();
    }
    co_return failureText(error, "Password recovery");
}

QCoro::Task<> AuthService::logout()
{
    try {
        co_await ApiClient::instance().post(QString::fromLatin1(ApiConstants::logout), JsonBody());
    } catch (...) {
        // Signing out works offline too; the service forgets the token when it expires.
        qInfo().noquote() << "[AUTH] Logout request failed, signing out locally:" << describe(std::current_exception());
    }
    // Outside the try, so an error while clearing reaches the caller.
    co_await SessionManager::instance().clearSession();
}
