#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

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
    explicit AccountStore(ServiceContext &ctx) : m_ctx(ctx) {}

    // Throws ApiError(422) for a malformed or taken address or a missing name.
    qint64 create(const NewAccount &account);
    std::optional<qint64> findByEmail(const QString &email) const;
    // The account whose e-mail and password these are (and which is active), else nothing.
    std::optional<qint64> checkCredentials(const QString &email, const QString &password) const;
    bool checkPassword(qint64 accountId, const QString &password) const;
    void setPassword(qint64 accountId, const QString &password);

    QByteArray issueToken(qint64 accountId);
    // The account a live token belongs to, 0 when the token is unknown, expired or revoked.
    qint64 authenticate(const QByteArray &token);
    void revokeToken(const QByteArray &token);
    void revokeAllTokens(qint64 accountId, const QByteArray &keep = {});

    // "id", "server_id", "username", "email", "phone", "role", "status", timestamps.
    QJsonObject userObject(qint64 accountId) const;

    static bool isValidEmail(const QString &email);
    static QString emailKey(const QString &email) { return email.trimmed().toLower(); }
    static constexpr int kMinPasswordLength = 6;
    static constexpr int kMaxPasswordLength = 256;

private:
    QString dummyHash() const;

    ServiceContext &m_ctx;
    mutable QString m_dummyHash;
};
