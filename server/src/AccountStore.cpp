#include "AccountStore.h"

#include "Crypto.h"
#include "Database.h"
#include "Http.h"
#include "ServiceContext.h"

#include <QRegularExpression>
#include <QSqlQuery>

bool AccountStore::isValidEmail(const QString &email)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^[^@\s]+@[^@\s.]+(\.[^@\s.]+)+$)"));
    return email.size() <= 254 && pattern.match(email).hasMatch();
}

qint64 AccountStore::create(const NewAccount &account)
{
    const QString email = account.email.trimmed();
    if (!isValidEmail(email))
        throw ApiError(422, QStringLiteral("The email field must be a valid email address."), QStringLiteral("email"));
    if (account.clubName.trimmed().isEmpty())
        throw ApiError(422, QStringLiteral("The club name is required."), QStringLiteral("name"));
    if (account.username.trimmed().isEmpty())
        throw ApiError(422, QStringLiteral("The username field is required."), QStringLiteral("username"));
    if (account.password.size() < kMinPasswordLength)
        throw ApiError(422, QStringLiteral("The password must be at least %1 characters.").arg(kMinPasswordLength),
                       QStringLiteral("password"));
    if (findByEmail(email))
        throw ApiError(422, QStringLiteral("The email has already been taken."), QStringLiteral("email"));
    const QString hash = crypto::hashPassword(account.password, m_ctx.config.lightPasswordHashing);
    if (hash.isEmpty())
        throw ApiError(500, QStringLiteral("Server error"));
    const QString now = m_ctx.timestamp();
    QSqlQuery q = m_ctx.db.exec(
        QStringLiteral("INSERT INTO accounts (email, email_key, username, phone, password_hash, club_name, "
                       "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {email, emailKey(email), account.username.trimmed(), account.phone.isEmpty() ? QStringLiteral("") : account.phone.trimmed(), hash,
         account.clubName.trimmed(), now, now});
    return q.lastInsertId().toLongLong();
}

std::optional<qint64> AccountStore::findByEmail(const QString &email) const
{
    const QVariant id = m_ctx.db.scalar(QStringLiteral("SELECT id FROM accounts WHERE email_key = ?"), {emailKey(email)});
    if (!id.isValid())
        return std::nullopt;
    return id.toLongLong();
}

QString AccountStore::dummyHash() const
{
    if (m_dummyHash.isEmpty())
        m_dummyHash = crypto::hashPassword(crypto::randomPassword(), m_ctx.config.lightPasswordHashing);
    return m_dummyHash;
}

std::optional<qint64> AccountStore::checkCredentials(const QString &email, const QString &password) const
{
    QSqlQuery q = m_ctx.db.exec(QStringLiteral("SELECT id, password_hash, status FROM accounts WHERE email_key = ?"),
                                {emailKey(email)});
    if (!q.next()) {
        // Spend the same time as for a known address, so timing does not tell which exist.
        const QString dummy = dummyHash();
        crypto::verifyPassword(dummy, password);
        return std::nullopt;
    }
    if (!crypto::verifyPassword(q.value(1).toString(), password) || q.value(2).toString() != QLatin1String("active"))
        return std::nullopt;
    return q.value(0).toLongLong();
}

bool AccountStore::checkPassword(qint64 accountId, const QString &password) const
{
    const QVariant hash = m_ctx.db.scalar(QStringLiteral("SELECT password_hash FROM accounts WHERE id = ?"), {accountId});
    return hash.isValid() && crypto::verifyPassword(hash.toString(), password);
}

void AccountStore::setPassword(qint64 accountId, const QString &password)
{
    const QString hash = crypto::hashPassword(password, m_ctx.config.lightPasswordHashing);
    if (hash.isEmpty())
        throw ApiError(500, QStringLiteral("Server error"));
    m_ctx.db.exec(QStringLiteral("UPDATE accounts SET password_hash = ?, updated_at = ? WHERE id = ?"),
                  {hash, m_ctx.timestamp(), accountId});
}

QByteArray AccountStore::issueToken(qint64 accountId)
{
    // Tokens that were never presented again after expiring would otherwise stay forever.
    m_ctx.db.exec(QStringLiteral("DELETE FROM tokens WHERE expires_at <= ?"), {m_ctx.now().toSecsSinceEpoch()});
    const QByteArray token = crypto::randomToken();
    const qint64 expires = m_ctx.now().addDays(m_ctx.config.tokenLifetimeDays).toSecsSinceEpoch();
    m_ctx.db.exec(QStringLiteral("INSERT INTO tokens (account_id, token_hash, created_at, expires_at) VALUES (?, ?, ?, ?)"),
                  {accountId, crypto::tokenDigest(token), m_ctx.timestamp(), expires});
    return token;
}

qint64 AccountStore::authenticate(const QByteArray &token)
{
    if (token.size() != 64)
        return 0;
    QSqlQuery q = m_ctx.db.exec(
        QStringLiteral("SELECT t.account_id, t.expires_at, a.status FROM tokens t JOIN accounts a ON a.id = t.account_id "
                       "WHERE t.token_hash = ?"),
        {crypto::tokenDigest(token)});
    if (!q.next())
        return 0;
    if (q.value(1).toLongLong() <= m_ctx.now().toSecsSinceEpoch()) {
        revokeToken(token);
        return 0;
    }
    if (q.value(2).toString() != QLatin1String("active"))
        return 0;
    return q.value(0).toLongLong();
}

void AccountStore::revokeToken(const QByteArray &token)
{
    m_ctx.db.exec(QStringLiteral("DELETE FROM tokens WHERE token_hash = ?"), {crypto::tokenDigest(token)});
}

void AccountStore::revokeAllTokens(qint64 accountId, const QByteArray &keep)
{
    if (keep.isEmpty())
        m_ctx.db.exec(QStringLiteral("DELETE FROM tokens WHERE account_id = ?"), {accountId});
    else
        m_ctx.db.exec(QStringLiteral("DELETE FROM tokens WHERE account_id = ? AND token_hash <> ?"),
                      {accountId, crypto::tokenDigest(keep)});
}

QJsonObject AccountStore::userObject(qint64 accountId) const
{
    QSqlQuery q = m_ctx.db.exec(
        QStringLiteral("SELECT username, email, phone, role, status, created_at, updated_at FROM accounts WHERE id = ?"),
        {accountId});
    if (!q.next())
        throw ApiError(404, QStringLiteral("Account not found."));
    return QJsonObject{{QStringLiteral("id"), accountId},
                       {QStringLiteral("server_id"), accountId},
                       {QStringLiteral("username"), q.value(0).toString()},
                       {QStringLiteral("email"), q.value(1).toString()},
                       {QStringLiteral("phone"), q.value(2).toString()},
                       {QStringLiteral("role"), q.value(3).toString()},
                       {QStringLiteral("status"), q.value(4).toString()},
                       {QStringLiteral("created_at"), q.value(5).toString()},
                       {QStringLiteral("updated_at"), q.value(6).toString()}};
}
