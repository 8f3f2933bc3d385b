/*
 * Keeps accounts, password hashes, remembered sign-ins and sign-in tokens in the service's
 * database, and decides whether a presented token still stands for an active account. Passwords
 * are stored as hashes and tokens as digests, so a token is readable only when issueToken returns
 * it. Accounts are looked up by a key derived from the email, which create, findByEmail and
 * credentials must build alike. Methods that remove tokens report it through revoked(), which
 * hands a callback to the database to run after the commit. Times for expiry and idleness are
 * whole seconds since the epoch, taken from the service context's clock.
 */
#include "AccountStore.h"

#include "Crypto.h"
#include "Database.h"
#include "Http.h"
#include "ServiceContext.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QTimeZone>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

bool AccountStore::isValidEmail(const QString &email)
{
    // The usual shape of a mailbox address, without quoted or bracketed forms: letters, digits
    // and the few marks mail systems accept before the @; domain labels of letters, digits and
    // inner hyphens; a top-level label of two letters or more.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*)"
                       R"(@([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?\.)+([A-Za-z]{2,63}|xn--[A-Za-z0-9-]{1,59})$)"));
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return email.size() <= 254 && at > 0 && at <= 64 && pattern.match(email).hasMatch();
}

// Compares in lower case, so PASSWORD1 is looked up as password1. Entries are kept as the list has
// them, so an entry with capitals would not match anything.
bool AccountStore::isCommonPassword(const QString &password)
{
    // The list is read once, on the first call, and shared from then on; C++ makes this
    // initialisation run once even with several threads.
    static const QSet<QString> common = [] {
        QSet<QString> set;
        QFile file(QStringLiteral(":/service/common-passwords.txt"));
        // A missing list ends the service, since an empty set would let all common passwords
        // through unnoticed.
        if (!file.open(QIODevice::ReadOnly))
            qFatal("the list of common passwords is missing from the build");
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                set.insert(QString::fromUtf8(line.trimmed()));
        return set;
    }();
    return common.contains(password.toLower());
}

// Returns quietly when the password is acceptable and throws a 422 naming the password field
// otherwise. Lengths are counted in QString's UTF-16 units, so a character such as an emoji counts
// as two.
void AccountStore::checkNewPassword(const QString &password)
{
    if (password.size() < kMinPasswordLength)
        throw ApiError(422, QStringLiteral("Password must be at least %1 characters").arg(kMinPasswordLength),
                       QStringLiteral("password"));
    if (password.size() > kMaxPasswordLength)
        throw ApiError(422,
                       QStringLiteral("The password may not be longer than %1 characters.").arg(kMaxPasswordLength),
                       QStringLiteral("password"));
    if (isCommonPassword(password))
        throw ApiError(422, QStringLiteral("This password is too common. Choose one that is harder to guess."),
                       QStringLiteral("password"));
}

// Creates an account and returns its new id. The checks throw at the first field that fails, and
// the taken-email lookup comes before the hashing, which is the slow step, so a refused request
// does not pay for it.
qint64 AccountStore::create(const NewAccount &account)
{
    const QString email = account.email.trimmed();
    if (!isValidEmail(email))
        throw ApiError(422, QStringLiteral("The email field must be a valid email address."), QStringLiteral("email"));
    if (account.clubName.trimmed().isEmpty())
        throw ApiError(422, QStringLiteral("The club name is required."), QStringLiteral("name"));
    if (account.username.trimmed().isEmpty())
        throw ApiError(422, QStringLiteral("The username field is required."), QStringLiteral("username"));
    checkNewPassword(account.password);
    if (findByEmail(email))
        throw ApiError(422, QStringLiteral("The email has already been taken."), QStringLiteral("email"));
    const QString hash = crypto::hashPassword(account.password, m_ctx.config.lightPasswordHashing);
    // An empty hash means that hashing failed. Stopping here keeps an account without a usable
    // password from being stored.
    if (hash.isEmpty())
        throw ApiError(500, QStringLiteral("Server error"));
    const QString now = m_ctx.timestamp();
    // A null QString would reach the database as NULL, so a phone that was not given is replaced
    // with an empty, non-null string.
    return m_ctx.db.insert(
        QStringLiteral("INSERT INTO accounts (email, email_key, username, phone, password_hash, club_name, "
                       "created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {email, emailKey(email), account.username.trimmed(),
         account.phone.isEmpty() ? QStringLiteral("") : account.phone.trimmed(), hash, account.clubName.trimmed(), now,
         now});
}

std::optional<qint64> AccountStore::findByEmail(const QString &email) const
{
    const QVariant id = m_ctx.db.scalar(QStringLiteral("SELECT id FROM accounts WHERE email_key = ?"),
                                        {emailKey(email)});
    // No row gives an invalid QVariant, which is how a missing account is told from a real id.
    if (!id.isValid())
        return std::nullopt;
    return id.toLongLong();
}

// The hash of a random password that is not kept anywhere. It is made with the same cost setting
// as real ones, so checking a password against it takes about as long as checking against an
// account's own hash.
QString AccountStore::dummyHash() const
{
    // The lock is held during the hashing, so threads that arrive together wait for one result
    // instead of each making their own. If hashing fails, the value stays empty and the next call
    // tries again.
    const QMutexLocker lock(&m_dummyLock);
    if (m_dummyHash.isEmpty())
        m_dummyHash = crypto::hashPassword(crypto::randomPassword(), m_ctx.config.lightPasswordHashing);
    return m_dummyHash;
}

// An account that is not active is still returned, with its flag false, so the caller can tell it
// from an unknown email. Any status other than exactly "active" counts as inactive.
std::optional<AccountStore::Credentials> AccountStore::credentials(const QString &email) const
{
    QSqlQuery q = m_ctx.db.exec(QStringLiteral("SELECT id, password_hash, status FROM accounts WHERE email_key = ?"),
                                {emailKey(email)});
    if (!q.next())
        return std::nullopt;
    return Credentials{q.value(0).toLongLong(), q.value(1).toString(),
                       q.value(2).toString() == QLatin1String("active")};
}

// An unknown id gives an empty string, not an error. The same holds for emailOf().
QString AccountStore::passwordHash(qint64 accountId) const
{
    return m_ctx.db.scalar(QStringLiteral("SELECT password_hash FROM accounts WHERE id = ?"), {accountId}).toString();
}

QString AccountStore::emailOf(qint64 accountId) const
{
    return m_ctx.db.scalar(QStringLiteral("SELECT email FROM accounts WHERE id = ?"), {accountId}).toString();
}

// Hashes with the configured cost but stores nothing, so a caller can do the slow part first and
// pass the result to setPasswordHash().
QString AccountStore::hash(const QString &password) const
{
    return crypto::hashPassword(password, m_ctx.config.lightPasswordHashing);
}

// Applies no rules to the password; checkNewPassword() is a separate call, to be made before this
// one.
void AccountStore::setPassword(qint64 accountId, const QString &password)
{
    setPasswordHash(accountId, hash(password));
}

void AccountStore::setPasswordHash(qint64 accountId, const QString &hash)
{
    // A failed hash is refused before the update, so the old password stays valid. Tokens are left
    // as they are; ending sessions is the job of revokeAllTokens().
    if (hash.isEmpty())
        throw ApiError(500, QStringLiteral("Server error"));
    m_ctx.db.exec(QStringLiteral("UPDATE accounts SET password_hash = ?, updated_at = ? WHERE id = ?"),
                  {hash, m_ctx.timestamp(), accountId});
    // A link asked for before the change must not undo it.
    cancelResetLinks(accountId);
}

void AccountStore::cancelResetLinks(qint64 accountId)
{
    m_ctx.db.exec(QStringLiteral("DELETE FROM password_resets WHERE account_id = ?"), {accountId});
}

// Keeps one row for each account and client: a repeated sign-in only moves last_success forward.
// The ON CONFLICT clause needs a unique key on those two columns.
void AccountStore::rememberSignIn(qint64 accountId, const QString &client)
{
    const qint64 now = m_ctx.now().toSecsSinceEpoch();
    m_ctx.db.exec(QStringLiteral("INSERT INTO sign_ins (account_id, client, last_success) VALUES (?, ?, ?) "
                                 "ON CONFLICT (account_id, client) DO UPDATE SET last_success = excluded.last_success"),
                  {accountId, client, now});
}

bool AccountStore::signedInFrom(qint64 accountId, const QString &client, int days) const
{
    // The widening to qint64 comes before the multiplication. For 30 days the limit lies 2,592,000
    // seconds back, and a sign-in exactly that old still counts.
    const qint64 since = m_ctx.now().toSecsSinceEpoch() - qint64(days) * 24 * 3600;
    return m_ctx.db
        .scalar(QStringLiteral("SELECT 1 FROM sign_ins WHERE account_id = ? AND client = ? AND last_success >= ?"),
                {accountId, client, since})
        .isValid();
}

QByteArray AccountStore::issueToken(qint64 accountId, const QString &client)
{
    const qint64 now = m_ctx.now().toSecsSinceEpoch();
    // Tokens that were never presented again after expiring would otherwise stay forever.
    m_ctx.db.exec(QStringLiteral("DELETE FROM tokens WHERE expires_at <= ?"), {now});
    const QByteArray token = crypto::randomToken();
    // The end of life is fixed at issue. Use moves last_used, but authenticate() does not extend
    // this.
    const qint64 expires = m_ctx.now().addDays(m_ctx.config.tokenLifetimeDays).toSecsSinceEpoch();
    // last_used starts at the time of issue, so the idle limit also covers a token that is not
    // used at all. An empty client is stored as NULL, which sessions() reports as null.
    m_ctx.db.exec(
        QStringLiteral("INSERT INTO tokens (account_id, token_hash, created_at, expires_at, last_used, client) "
                       "VALUES (?, ?, ?, ?, ?, ?)"),
        {accountId, crypto::tokenDigest(token), m_ctx.timestamp(), expires, now,
         client.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(client)});
    return token;
}

// Returns the account id, or 0 when the token does not sign anyone in. It also maintains the row:
// a token found expired or idle is deleted, and a live one has its last use recorded.
qint64 AccountStore::authenticate(const QByteArray &token)
{
    // A token of any other length is turned away before the digest and the query are paid for.
    if (token.size() != 64)
        return 0;
    QSqlQuery q = m_ctx.db.exec(
        QStringLiteral("SELECT t.id, t.account_id, t.expires_at, a.status, t.last_used FROM tokens t "
                       "JOIN accounts a ON a.id = t.account_id WHERE t.token_hash = ?"),
        {crypto::tokenDigest(token)});
    if (!q.next())
        return 0;
    const qint64 now = m_ctx.now().toSecsSinceEpoch();
    const qint64 lastUsed = q.value(4).toLongLong();
    // Tokens from before use was recorded (0) count from their next use.
    const bool idle = lastUsed > 0 && now - lastUsed > qint64(m_ctx.config.tokenIdleDays) * 24 * 3600;
    // A token ends in the very second of expires_at, the same bound that issueToken() uses when it
    // clears old rows.
    if (q.value(2).toLongLong() <= now || idle) {
        revokeToken(token);
        return 0;
    }
    // The token of an inactive account is refused but not deleted, so it works again if the
    // account becomes active before the token runs out.
    if (q.value(3).toString() != QLatin1String("active"))
        return 0;
    const qint64 tokenId = q.value(0).toLongLong();
    const qint64 accountId = q.value(1).toLongLong();
    // Written now and then, not on every request: the idle limit is counted in days.
    if (now - lastUsed >= kLastUseGranularity)
        m_ctx.db.exec(QStringLiteral("UPDATE tokens SET last_used = ? WHERE id = ?"), {now, tokenId});
    return accountId;
}

QJsonArray AccountStore::sessions(qint64 accountId, const QByteArray &current) const
{
    // Stored tokens are digests, so the caller's own token is digested to find which row is the
    // current session. The digest is only compared and does not go into the answer.
    const QString currentDigest = crypto::tokenDigest(current);
    QSqlQuery q = m_ctx.db.exec(
        QStringLiteral("SELECT id, created_at, last_used, client, token_hash FROM tokens "
                       "WHERE account_id = ? AND expires_at > ? ORDER BY last_used DESC, id DESC"),
        {accountId, m_ctx.now().toSecsSinceEpoch()});
    QJsonArray list;
    while (q.next()) {
        // A last_used of 0 means that no use has been recorded. It is sent as null, not as a date
        // in 1970, and such rows sort last.
        const qint64 lastUsed = q.value(2).toLongLong();
        list.append(QJsonObject{
            {QStringLiteral("id"), q.value(0).toLongLong()},
            {QStringLiteral("created_at"), q.value(1).toString()},
            {QStringLiteral("last_used_at"),
             lastUsed > 0 ? QJsonValue(QDateTime::fromSecsSinceEpoch(lastUsed, Qt::UTC).toString(Qt::ISODate))
                          : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("client"),
             q.value(3).isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(q.value(3).toString())},
            {QStringLiteral("current"), q.value(4).toString() == currentDigest}});
    }
    return list;
}

// The account id in the condition keeps one account from ending another's session. A foreign id
// and an unknown one both return false.
bool AccountStore::endSession(qint64 accountId, qint64 sessionId)
{
    // Read in full at once: a write left open would keep SQLite's write lock from the others.
    const bool ended = m_ctx.db
                           .scalar(QStringLiteral("DELETE FROM tokens WHERE id = ? AND account_id = ? RETURNING id"),
                                   {sessionId, accountId})
                           .isValid();
    if (ended)
        revoked();
    return ended;
}

void AccountStore::revokeToken(const QByteArray &token)
{
    m_ctx.db.exec(QStringLiteral("DELETE FROM tokens WHERE token_hash = ?"), {crypto::tokenDigest(token)});
    revoked();
}

// The callback is optional. It is passed to afterCommit() instead of being called here, so a
// listener that asks isTokenLive() does not look before the deletion is in the database.
void AccountStore::revoked() const
{
    if (m_revoked)
        m_ctx.db.afterCommit(m_revoked);
}

// Applies the same expiry, idle and status rules as authenticate(), but takes the digest and
// writes nothing: it neither deletes a dead token nor counts as a use. A change to the rules has
// to be made in both.
bool AccountStore::isTokenLive(const QString &digest) const
{
    QSqlQuery q = m_ctx.db.exec(QStringLiteral("SELECT t.expires_at, t.last_used, a.status FROM tokens t "
                                               "JOIN accounts a ON a.id = t.account_id WHERE t.token_hash = ?"),
                                {digest});
    if (!q.next())
        return false;
    const qint64 now = m_ctx.now().toSecsSinceEpoch();
    const qint64 lastUsed = q.value(1).toLongLong();
    const bool idle = lastUsed > 0 && now - lastUsed > qint64(m_ctx.config.tokenIdleDays) * 24 * 3600;
    return q.value(0).toLongLong() > now && !idle && q.value(2).toString() == QLatin1String("active");
}

// With `keep` given, that one token survives, so a user can end the other sessions and stay signed
// in. An empty `keep` removes them all.
void AccountStore::revokeAllTokens(qint64 accountId, const QByteArray &keep)
{
    if (keep.isEmpty())
        m_ctx.db.exec(QStringLiteral("DELETE FROM tokens WHERE account_id = ?"), {accountId});
    else
        m_ctx.db.exec(QStringLiteral("DELETE FROM tokens WHERE account_id = ? AND token_hash <> ?"),
                      {accountId, crypto::tokenDigest(keep)});
    revoked();
}

QJsonObject AccountStore::userObject(qint64 accountId) const
{
    QSqlQuery q = m_ctx.db.exec(
        QStringLiteral(
            "SELECT username, email, phone, role, status, created_at, updated_at FROM accounts WHERE id = ?"),
        {accountId});
    if (!q.next())
        throw ApiError(404, QStringLiteral("Account not found."));
    // The columns are named one by one in the query, so the password hash stays out of the answer.
    // Both id fields carry the same account id.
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
