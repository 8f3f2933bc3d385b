#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QString>

#include <functional>
#include <optional>

class ServiceContext;

struct NewAccount
{
    QString email;
    QString clubName;
    QString username;
    QString phone;
    QString password;
};

// The club accounts and their bearer tokens. One account is one club: its id is the club id
// of every record the club keeps here.
class AccountStore
{
public:
    explicit AccountStore(ServiceContext &ctx)
        : m_ctx(ctx)
    {}

    // Throws ApiError(422) for a malformed or taken address or a missing name.
    qint64 create(const NewAccount &account);
    std::optional<qint64> findByEmail(const QString &email) const;
    struct Credentials
    {
        qint64 id = 0;
        QString passwordHash;
        bool active = false;
    };
    // What a sign-in with this address is checked against; nothing for an unknown address.
    std::optional<Credentials> credentials(const QString &email) const;
    QString passwordHash(qint64 accountId) const;
    QString emailOf(qint64 accountId) const;
    // A hash of a random password, checked in place of an unknown account's so that timing
    // does not tell which addresses exist.
    QString dummyHash() const;
    QString hash(const QString &password) const;
    // Hashes on the calling thread: for start-up and the command line, never for a request.
    void setPassword(qint64 accountId, const QString &password);
    // Stores a hash made elsewhere; cancels the account's reset link.
    void setPasswordHash(qint64 accountId, const QString &hash);
    void cancelResetLinks(qint64 accountId);

    // Throws ApiError(422) for a password the service does not let anyone choose.
    static void checkNewPassword(const QString &password);
    static bool isCommonPassword(const QString &password);

    // A successful sign-in from `client`, and whether there was one within `days`.
    void rememberSignIn(qint64 accountId, const QString &client);
    bool signedInFrom(qint64 accountId, const QString &client, int days) const;

    QByteArray issueToken(qint64 accountId, const QString &client = {});
    // The account a live token belongs to, 0 when the token is unknown, expired or revoked.
    qint64 authenticate(const QByteArray &token);
    void revokeToken(const QByteArray &token);
    // The account's live sign-ins, the one presenting `current` marked as such.
    QJsonArray sessions(qint64 accountId, const QByteArray &current) const;
    // Ends one of the account's sign-ins; false when it has none of that id.
    bool endSession(qint64 accountId, qint64 sessionId);
    static constexpr qint64 kLastUseGranularity = 5 * 60;
    void revokeAllTokens(qint64 accountId, const QByteArray &keep = {});
    // Whether the token of this digest still signs its account in (known, not expired or idle
    // too long, the account active). Touches nothing.
    bool isTokenLive(const QString &digest) const;
    // Called, on the thread that did it, after any token was revoked or a session ended. Set
    // before requests are taken.
    void setRevocationListener(std::function<void()> listener) { m_revoked = std::move(listener); }

    // "id", "server_id", "username", "email", "phone", "role", "status", timestamps.
    QJsonObject userObject(qint64 accountId) const;

    static bool isValidEmail(const QString &email);
    static QString emailKey(const QString &email) { return email.trimmed().toLower(); }
    static constexpr int kMinPasswordLength = 12;
    static constexpr int kMaxPasswordLength = 256;

private:
    // Told once the revocation is committed: a check before would still find the token.
    void revoked() const;

    ServiceContext &m_ctx;
    std::function<void()> m_revoked;
    mutable QMutex m_dummyLock;
    mutable QString m_dummyHash;
};
