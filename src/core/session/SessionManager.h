#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class SecretStore;
struct SecretResult;

// Who is signed in, across runs: the service token (in the secret store, never in
// plain preferences or logs) and the user's id, name, e-mail and role (in the
// preference store).
class SessionManager
{
public:
    static SessionManager &instance();

    // Opens the preference store and reads the token. Moves a token left in the
    // old "auth_token" preference into the secret store. Call once at start-up.
    QCoro::Task<> init();

    // True when the sign-in is remembered for the next start. When the secret
    // store could not keep the token (no keyring, a prompt nobody answered in
    // time), the sign-in lasts this run only: the signed-in flag is not stored,
    // so the next start asks for a sign-in instead of running without a token.
    QCoro::Task<bool> saveSession(QString email, QString role, QString token, qint64 userId, QString username);
    // Once per run after a sign-in that could not be remembered: true, and the
    // staff are told.
    bool takeNotRememberedNotice();
    QCoro::Task<> clearSession();

    bool isLoggedIn() const;
    std::optional<qint64> userId() const;
    std::optional<QString> username() const;
    std::optional<QString> email() const;
    std::optional<QString> role() const;
    QString token() const { return m_token; }

    // The secret store used from now on (the platform's by default; tests give an
    // in-memory one). Takes ownership.
    void setSecretStore(std::unique_ptr<SecretStore> store);
    SecretStore *secretStore();
    // How long a secret-store call may take (a keyring may open a password prompt
    // and wait on it for ever); past it the store counts as unavailable.
    void setSecretStoreTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

    // Forgets everything held in memory; the next init() starts afresh.
    void resetForTesting();

    ~SessionManager();

private:
    SessionManager();

    QCoro::Task<SecretResult> limited(QCoro::Task<SecretResult> call);

    std::unique_ptr<SecretStore> m_store;
    QString m_token;
    bool m_initialised = false;
    // Signed in for this run only (the token could not be stored).
    bool m_runOnly = false;
    bool m_noticePending = false;
    std::chrono::milliseconds m_timeLimit{5000};
};
