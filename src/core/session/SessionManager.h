#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class SecretStore;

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

    QCoro::Task<> saveSession(QString email, QString role, QString token, qint64 userId,
                              QString username);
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

    // Forgets everything held in memory; the next init() starts afresh.
    void resetForTesting();

    ~SessionManager();

private:
    SessionManager();

    std::unique_ptr<SecretStore> m_store;
    QString m_token;
    bool m_initialised = false;
};
