/*
 * Answers the HTTP requests around a club account: signing in and out, sessions, password, PIN,
 * reset links and the club's own details. registerRoutes ties paths to handlers, which take their
 * input through small readers, throw ApiError for bad fields and leave accounts and tokens to
 * m_accounts. Handlers that check a stored password or PIN share one order: check the limits, call
 * m_hashes.admit, count the attempt, then give m_hashes.run a job and a continuation that builds
 * the reply. A right answer lifts the count again in that continuation. Changes that belong
 * together share a Transaction, and mail goes to the outbox file after its commit.
 */
#include "AccountsApi.h"

#include "AccountStore.h"
#include "AttemptLimiter.h"
#include "Crypto.h"
#include "HashPool.h"
#include "Database.h"
#include "Multipart.h"
#include "Router.h"
#include "ServiceContext.h"
#include "Storage.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QUrlQuery>

namespace {

// Sent whether or not the address has an account. A different text for either case would tell the
// asker which addresses are known.
const QString kForgotAnswer = QStringLiteral(
    "If an account exists for this address, a password reset link has been sent to it.");
// Used twice in forgotPassword, for the stored expiry and for the time named in the mail, so the
// two cannot drift apart.
constexpr int kResetLinkMinutes = 60;
// How long after signing in a counter is given the PIN's hash.
constexpr int kPinHandoutMinutes = 10;

QString htmlEscape(const QString &s)
{
    return s.toHtmlEscaped();
}

// The token travels through the form as a hidden field, so the POST gets it back without a
// session. Both values are escaped because the token comes straight from the request. The
// minlength of 12 repeats AccountStore::kMinPasswordLength for the browser's benefit and must be
// changed along with it; the check that counts is made on the server.
QString resetPage(const QString &token, const QString &notice)
{
    // One call of arg() with two values fills both places in a single pass. With two chained
    // calls, a "%2" inside the notice would be taken for a placeholder and swallow the token.
    return QStringLiteral(
               "<!doctype html><html><head><meta charset=\"utf-8\"><title>Reset password</title></head>"
               "<body style=\"font-family:sans-serif;max-width:28em;margin:3em auto\">"
               "<h1>Reset password</h1><p>%1</p>"
               "<form method=\"post\" action=\"/reset-password\">"
               "<input type=\"hidden\" name=\"token\" value=\"%2\">"
               "<p><label>New password<br><input type=\"password\" name=\"password\" minlength=\"12\" required></label></p>"
               "<p><label>Confirm password<br><input type=\"password\" name=\"password_confirmation\" required></label></p>"
               "<p><button type=\"submit\">Set password</button></p></form></body></html>")
        .arg(htmlEscape(notice), htmlEscape(token));
}

// Ends the reset flow: it has no form, so it serves for a link that cannot be used and for a
// finished change.
QString messagePage(const QString &text)
{
    return QStringLiteral(
               "<!doctype html><html><head><meta charset=\"utf-8\"><title>Reset password</title></head>"
               "<body style=\"font-family:sans-serif;max-width:28em;margin:3em auto\"><p>%1</p></body></html>")
        .arg(htmlEscape(text));
}

// The one password rule of the service, shared by the profile change and the reset page.
void checkNewPassword(const QString &password, const QString &confirmation)
{
    // The general rule goes first, so a password that breaks it is reported as such even when the
    // confirmation differs too.
    AccountStore::checkNewPassword(password);
    if (password != confirmation)
        throw ApiError(422, QStringLiteral("Passwords do not match"), QStringLiteral("password_confirmation"));
}

// The reset form is a page a browser shows: it loads nothing, may not be framed, is not kept,
// and its address (which carries the link's secret) is never sent on as a referrer.
Reply page(int status, const QString &html)
{
    Reply r = http::html(status, html);
    // The default of 'none' blocks whatever is not named here. The pages need two exceptions:
    // 'unsafe-inline' for the style attribute on the body, and form-action 'self' for the post
    // back to /reset-password. A script or image added to a page would need its own entry.
    r.headers.append(qMakePair(QByteArray("Content-Security-Policy"),
                               QByteArray("default-src 'none'; style-src 'unsafe-inline'; form-action 'self'; "
                                          "frame-ancestors 'none'; base-uri 'none'")));
    r.headers.append(qMakePair(QByteArray("X-Frame-Options"), QByteArray("DENY")));
    r.headers.append(qMakePair(QByteArray("Referrer-Policy"), QByteArray("no-referrer")));
    return r;
}

// A scope keeps its counts apart from the others, so one key can be used under several. "password"
// is keyed by the email key, "password-client" by clientKey, "login-address", "account-check" and
// "reset-address" by the client address, "reset-email" by the email key and "pin" by the account
// id.
const QString kScopePassword = QStringLiteral("password");
const QString kScopePasswordClient = QStringLiteral("password-client");
const QString kScopeAccountCheck = QStringLiteral("account-check");
// An address the account signed in from within this many days is the club's own.
constexpr int kKnownClientDays = 30;

// Gives each pair of client and account its own count, so wrong guesses from one client leave the
// count of another client for the same account alone.
QString clientKey(const QString &emailKey, const QString &client)
{
    // Addresses hold no blanks: the first one splits the two.
    return client + QLatin1Char(' ') + emailKey;
}
const QString kScopeLoginAddress = QStringLiteral("login-address");
const QString kScopePin = QStringLiteral("pin");
const QString kScopeResetEmail = QStringLiteral("reset-email");
const QString kScopeResetAddress = QStringLiteral("reset-address");
// The %1 is left open here: the text goes to m_limits.check as it stands, not filled in by the
// handlers.
const QString kTooManySignIns = QStringLiteral("Too many sign-in attempts. Try again in %1.");
const QString kTooManyPasswords = QStringLiteral("Too many wrong passwords. Try again in %1.");
const QString kTooManyPins = QStringLiteral("Too many wrong PINs. Try again in %1.");
const QString kTooManyResets = QStringLiteral("Too many reset requests. Try again in %1.");

// Passwords are taken exactly as typed; only the presence and type are checked here.
QString rawText(const JsonInput &in, const QString &key)
{
    const QJsonValue v = in.value(key);
    // Missing, null and empty all count as absent. Nothing is trimmed, so a password of three
    // blanks passes here and is compared as three blanks.
    if (v.isUndefined() || v.isNull() || (v.isString() && v.toString().isEmpty()))
        throw ApiError(422, QStringLiteral("The %1 field is required.").arg(JsonInput::label(key)), key);
    if (!v.isString())
        throw ApiError(422, QStringLiteral("The %1 field must be text.").arg(JsonInput::label(key)), key);
    return v.toString();
}

// PINs travel as text so leading zeros survive.
QString pinText(const JsonInput &in, const QString &key)
{
    const QJsonValue v = in.value(key);
    // An absent PIN is no error at this point, because current_pin may rightly be missing when no
    // PIN is set yet. updatePin decides what an empty text means for each of its three fields.
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isString())
        throw ApiError(422, QStringLiteral("The %1 field must be text.").arg(JsonInput::label(key)), key);
    return v.toString();
}

} // namespace

// Handlers under Access::Account use r.accountId and r.bearerToken without checking them, so such
// a route cannot simply be made Public. The handlers keep a pointer to this object, which
// therefore has to outlive the router's use of them.
void AccountsApi::registerRoutes(Router &router)
{
    // Turns a member function into a callable for the router. `fn` is captured by value, since the
    // parameter is gone once bind returns.
    const auto bind = [this](Reply (AccountsApi::*fn)(Request &)) {
        return [this, fn](Request &r) { return (this->*fn)(r); };
    };
    router.add(QStringLiteral("POST"), QStringLiteral("/api/login"), Access::Public, Body::Json,
               bind(&AccountsApi::login));
    router.add(QStringLiteral("POST"), QStringLiteral("/api/logout"), Access::Account, Body::Json,
               bind(&AccountsApi::logout));
    router.add(QStringLiteral("POST"), QStringLiteral("/api/account-exists"), Access::Account, Body::Json,
               bind(&AccountsApi::accountExists));
    router.add(QStringLiteral("POST"), QStringLiteral("/api/forgot-password"), Access::Public, Body::Json,
               bind(&AccountsApi::forgotPassword));
    router.add(QStringLiteral("GET"), QStringLiteral("/reset-password"), Access::Public, Body::None,
               bind(&AccountsApi::resetPasswordForm));
    // Raw, because a browser posts this form URL-encoded and not as JSON; resetPassword decodes it
    // itself.
    router.add(QStringLiteral("POST"), QStringLiteral("/reset-password"), Access::Public, Body::Raw,
               bind(&AccountsApi::resetPassword));
    router.add(QStringLiteral("GET"), QStringLiteral("/api/user-data"), Access::Account, Body::None,
               bind(&AccountsApi::userData));
    router.add(QStringLiteral("GET"), QStringLiteral("/api/sessions"), Access::Account, Body::None,
               bind(&AccountsApi::sessions));
    router.add(QStringLiteral("DELETE"), QStringLiteral("/api/sessions/{id}"), Access::Account, Body::None,
               bind(&AccountsApi::endSession));
    router.add(QStringLiteral("POST"), QStringLiteral("/api/update-password"), Access::Account, Body::Json,
               bind(&AccountsApi::updatePassword));
    router.add(QStringLiteral("POST"), QStringLiteral("/api/update-pin"), Access::Account, Body::Json,
               bind(&AccountsApi::updatePin));
    // Raw, because the body may be multipart or JSON and updateClub tells them apart by the
    // content type. This route also passes a body limit of its own, as it carries the logo.
    router.add(QStringLiteral("POST"), QStringLiteral("/api/update-club"), Access::Account, Body::Raw,
               bind(&AccountsApi::updateClub), m_ctx.config.maxUploadBody);
}

// To be called after the commit. The text says that the other devices were signed out, so the
// caller must have revoked their tokens by then; both callers do that in the same transaction as
// the new hash.
void AccountsApi::notifyPasswordChange(qint64 accountId)
{
    writeOutbox(m_accounts.emailOf(accountId), QStringLiteral("The password of your Tavrel account was changed"),
                QStringLiteral("The password of this club account was changed just now, and every other "
                               "signed-in device was signed out.\n"
                               "If it was not you, ask for a password reset at once and contact support.\n"));
}

// Two limits guard a password: one for this client with this account, one for the account from
// anywhere. A client the account signed in from within kKnownClientDays skips the second, so
// strangers who use up the account-wide budget do not lock the club out of its own counter. The
// client's own limit still holds there.
void AccountsApi::checkGuess(const QString &key, const QString &client, qint64 accountId, const QString &message)
{
    m_limits.check(kScopePasswordClient, clientKey(key, client), message);
    // An id of 0 stands for an unknown address. It has no known clients, so the account-wide limit
    // applies to it as it does to an existing account seen from a new client.
    if (accountId <= 0 || !m_accounts.signedInFrom(accountId, client, kKnownClientDays))
        m_limits.check(kScopePassword, key, message);
}

// Counts under both scopes, even for a known client that checkGuess lets past the account-wide
// limit. Runs before the password is verified; rightGuess makes up for it when the password proves
// right.
void AccountsApi::countGuess(const QString &key, const QString &client)
{
    m_limits.recordFailure(kScopePasswordClient, clientKey(key, client), limits::kPasswordPerClient);
    m_limits.recordFailure(kScopePassword, key, limits::kPasswordPerAccount);
}

// Must follow a verified password and nothing less: besides lifting counts it records the client
// as one of the account's own, which frees it from the account-wide limit in later calls of
// checkGuess.
void AccountsApi::rightGuess(const QString &key, const QString &client, qint64 accountId)
{
    m_limits.reset(kScopePasswordClient, clientKey(key, client));
    // The count from anywhere is not reset: the club signing in says nothing about guesses
    // from elsewhere.
    m_limits.forgive(kScopePassword, key);
    m_accounts.rememberSignIn(accountId, client);
}

// A wrong password, an unknown address and an inactive account end in the same 401 text. The order
// of steps matters: limits first, as they cost little, then admission to the hash pool, then the
// count, then the hash.
Reply AccountsApi::login(Request &r)
{
    const JsonInput in(r.json);
    const QString email = in.requiredText(QStringLiteral("email"));
    const QString password = rawText(in, QStringLiteral("password"));
    const QString key = AccountStore::emailKey(email);
    const QString client = r.clientAddress;
    // Limits one client across many accounts, which the per-account counts would not notice. It is
    // counted up only on failed sign-ins, further down.
    m_limits.check(kScopeLoginAddress, client, kTooManySignIns);
    const std::optional<AccountStore::Credentials> account = m_accounts.credentials(email);
    checkGuess(key, client, account ? account->id : 0, kTooManySignIns);
    // Stands before countGuess, so a request turned away here leaves no attempt on the account's
    // count.
    m_hashes.admit();
    // Counted before the check, so guesses sent side by side see each other.
    countGuess(key, client);
    // Looked at before the hash, so an overlong text costs no hashing. The limit applies to known
    // and unknown addresses alike and gives the usual answer, and the attempt stays counted.
    if (password.size() > AccountStore::kMaxPasswordLength) {
        m_limits.recordFailure(kScopeLoginAddress, client, limits::kLoginPerAddress);
        return http::error(401, QStringLiteral("Invalid email or password."));
    }
    // An unknown address costs the same hash as a known one, so timing tells nobody which exist.
    const QString hash = account ? account->passwordHash : m_accounts.dummyHash();
    // Both lambdas hold copies and nothing refers to `r`, so they do not depend on the request
    // still being there when they run. The first does the slow verification and touches no member;
    // the second receives its result and does the work on the account.
    return m_hashes.run<bool>([hash, password] { return crypto::verifyPassword(hash, password); },
                              [this, account, key, client](bool matches) -> Reply {
                                  // `matches` alone is not enough. For an unknown address it
                                  // speaks of the dummy hash, and `account` must be tested before
                                  // it is dereferenced. An inactive account is refused only here,
                                  // after the hash, so it takes as long as a wrong password.
                                  if (!matches || !account || !account->active) {
                                      m_limits.recordFailure(kScopeLoginAddress, client, limits::kLoginPerAddress);
                                      return http::error(401, QStringLiteral("Invalid email or password."));
                                  }
                                  rightGuess(key, client, account->id);
                                  // The client is stored with the token. The plain token leaves
                                  // the service in this reply; userData later finds its row by the
                                  // digest.
                                  const QByteArray token = m_accounts.issueToken(account->id, client);
                                  Reply reply = http::ok(
                                      {{QStringLiteral("message"), QStringLiteral("Login successful")},
                                       {QStringLiteral("token"), QString::fromLatin1(token)},
                                       {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                                       {QStringLiteral("expires_at"),
                                        m_ctx.now().addDays(m_ctx.config.tokenLifetimeDays).toString(Qt::ISODate)},
                                       {QStringLiteral("user"), m_accounts.userObject(account->id)}});
                                  // The route is public, so the request came without an account.
                                  // The reply names the one that was found, as resetPassword does
                                  // too.
                                  reply.accountId = account->id;
                                  return reply;
                              });
}

Reply AccountsApi::logout(Request &r)
{
    // Ends the presenting token alone; the account's other sign-ins go on.
    m_accounts.revokeToken(r.bearerToken);
    return http::ok({{QStringLiteral("message"), QStringLiteral("Logged out")}});
}

Reply AccountsApi::accountExists(Request &r)
{
    const JsonInput in(r.json);
    const QString email = in.requiredText(QStringLiteral("email"));
    // It tells whether an address has an account: every question counts, like a sign-in.
    m_limits.check(kScopeAccountCheck, r.clientAddress, QStringLiteral("Too many requests. Try again in %1."));
    m_limits.recordFailure(kScopeAccountCheck, r.clientAddress, limits::kAccountCheckPerAddress);
    return http::ok({{QStringLiteral("exists"), m_accounts.findByEmail(email).has_value()}});
}

Reply AccountsApi::forgotPassword(Request &r)
{
    const JsonInput in(r.json);
    const QString email = in.requiredText(QStringLiteral("email"));
    if (!AccountStore::isValidEmail(email))
        throw ApiError(422, QStringLiteral("The email field must be a valid email address."), QStringLiteral("email"));
    // Every request counts, for known and unknown addresses alike: the limit tells nobody who
    // has an account, and nobody can fill a club's mailbox with links.
    const QString key = AccountStore::emailKey(email);
    // Both limits are checked before either is counted, so a request refused by the second does
    // not use up the first.
    m_limits.check(kScopeResetAddress, r.clientAddress, kTooManyResets);
    m_limits.check(kScopeResetEmail, key, kTooManyResets);
    m_limits.recordFailure(kScopeResetAddress, r.clientAddress, limits::kResetPerAddress);
    m_limits.recordFailure(kScopeResetEmail, key, limits::kResetPerEmail);

    // Clears out used and expired rows of all accounts on the way, so the table needs no cleaning
    // job of its own. The condition is the exact opposite of the one findLink accepts, so no
    // usable link is lost.
    m_ctx.db.exec(QStringLiteral("DELETE FROM password_resets WHERE used = 1 OR expires_at <= ?"),
                  {m_ctx.now().toSecsSinceEpoch()});
    if (const std::optional<qint64> id = m_accounts.findByEmail(email)) {
        const QByteArray token = crypto::randomToken();
        // Cancelling the old link and storing the new one belong together: if the insert fails,
        // the link sent earlier should still work.
        Transaction tx(m_ctx.db);
        // One live link per account: a new one replaces any sent before.
        m_accounts.cancelResetLinks(*id);
        // The table gets the digest and the mail gets the token, so the stored rows cannot be
        // turned into links. Expiry is 60 * 60 = 3600 seconds ahead: a link made at second 1000 is
        // stored with 4600.
        m_ctx.db.exec(
            QStringLiteral("INSERT INTO password_resets (account_id, token_hash, expires_at) VALUES (?, ?, ?)"),
            {*id, crypto::tokenDigest(token), m_ctx.now().addSecs(kResetLinkMinutes * 60).toSecsSinceEpoch()});
        tx.commit();
        // After the commit, so a mail does not carry a link whose row was rolled back. It goes to
        // the address stored with the account, not to the text typed in the request.
        const QString address = m_accounts.emailOf(*id);
        const QString link = m_ctx.publicUrl + QStringLiteral("/reset-password?token=") + QString::fromLatin1(token);
        writeOutbox(address, QStringLiteral("Reset your Tavrel password"),
                    QStringLiteral("Someone asked to reset the password of this club account.\n"
                                   "Open this link within %1 minutes to choose a new one:\n%2\n"
                                   "If it was not you, ignore this message.\n")
                        .arg(kResetLinkMinutes)
                        .arg(link));
    }
    return http::ok({{QStringLiteral("message"), kForgotAnswer}});
}

// Appends one mail as a text block to the outbox file. A file that cannot be opened is logged and
// the mail dropped; callers are not told, as their change is already committed by then.
void AccountsApi::writeOutbox(const QString &to, const QString &subject, const QString &text)
{
    // Requests on several threads may write mail at once; each block stays whole.
    static QMutex outbox;
    const QMutexLocker lock(&outbox);
    QFile file(m_ctx.config.outboxPath);
    // Has to be asked before open(), which creates the file; afterwards it would exist in every
    // case and the permissions would not be set.
    const bool isNew = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qWarning().noquote() << "[SERVICE] cannot write the outbox" << m_ctx.config.outboxPath;
        return;
    }
    // The links in it sign anyone in who reads them.
    if (isNew)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // All four values go in with one arg() call, so a "%1" in a mail's text, such as a club's
    // address might bring, stays as it is.
    const QString block = QStringLiteral("Date: %1\nTo: %2\nSubject: %3\n\n%4\n----\n")
                              .arg(m_ctx.now().toString(Qt::ISODate), to, subject, text);
    file.write(block.toUtf8());
}

Reply AccountsApi::resetPasswordForm(Request &r)
{
    // The token is only carried into the form, not looked up. Whether the link is still good is
    // decided when the form is posted, so opening the page does not use it up.
    const QString token = r.query.queryItemValue(QStringLiteral("token"));
    if (token.isEmpty())
        return page(404, messagePage(QStringLiteral("This reset link is not valid.")));
    return page(200, resetPage(token, QStringLiteral("Choose a new password for your club account.")));
}

// Answers with pages, not JSON, since a browser shows the result. The link is looked up twice:
// first without a lock to avoid hashing for a dead link, then inside the transaction that uses it.
Reply AccountsApi::resetPassword(Request &r)
{
    // Browsers encode spaces in form fields as "+", which QUrlQuery would keep as a plus.
    QByteArray encoded = r.body;
    // A plus the user typed arrives as %2B and is not touched. "a+b%2Bc" becomes "a%20b%2Bc" and
    // is read as "a b+c".
    encoded.replace('+', "%20");
    const QUrlQuery form(QString::fromUtf8(encoded));
    const auto field = [&form](const char *key) {
        return form.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    };
    const QString token = field("token");
    const QString password = field("password");
    const QString confirmation = field("password_confirmation");

    // The digest must be made the same way as in forgotPassword, or the stored row is not found.
    const QString digest = crypto::tokenDigest(token.toLatin1());
    // `lock`: inside the transaction that uses the link, so that two uses of one link at
    // once meet there and the second finds it gone.
    const auto findLink = [this, digest](bool lock) -> qint64 {
        // Returns the account id, with 0 standing for no usable link. The expiry is exclusive: a
        // row with expires_at 4600 is accepted at second 4599 and refused at 4600.
        return m_ctx.db
            .scalar(QStringLiteral("SELECT account_id FROM password_resets WHERE token_hash = ? AND used = 0 AND "
                                   "expires_at > ?")
                        + (lock ? m_ctx.db.dialect().lockRows() : QString()),
                    {digest, m_ctx.now().toSecsSinceEpoch()})
            .toLongLong();
    };
    const QString invalid = QStringLiteral("This reset link is not valid or has expired. Ask for a new one.");
    if (token.isEmpty() || findLink(false) == 0)
        return page(422, messagePage(invalid));
    try {
        checkNewPassword(password, confirmation);
    } catch (const ApiError &e) {
        // A bad choice shows the form again with the same token. Nothing has been written yet, so
        // the link can be used for another try.
        return page(422, resetPage(token, e.message()));
    }
    const bool light = m_ctx.config.lightPasswordHashing;
    return m_hashes.run<QString>(
        [password, light] { return crypto::hashPassword(password, light); },
        [this, findLink, invalid](QString hash) -> Reply {
            // The link may have been used or cancelled while the hash was made.
            Transaction tx(m_ctx.db);
            const qint64 accountId = findLink(true);
            if (accountId == 0)
                return page(422, messagePage(invalid));
            m_accounts.setPasswordHash(accountId, hash); // also ends this link and any other
            // Whoever knew the old password is signed out everywhere.
            m_accounts.revokeAllTokens(accountId);
            tx.commit();
            // Lifts the account-wide count, so an owner who came here after being locked out by
            // wrong guesses can sign in at once. The counts per client stay as they are.
            m_limits.reset(kScopePassword, AccountStore::emailKey(m_accounts.emailOf(accountId)));
            notifyPasswordChange(accountId);
            Reply reply = page(200,
                               messagePage(QStringLiteral("Your password has been changed. You can sign in now.")));
            reply.accountId = accountId;
            return reply;
        });
}

Reply AccountsApi::userData(Request &r)
{
    // The columns are read by position below, from 0 for username to 9 for pin_digits. A new
    // column belongs at the end, or the numbers must be moved along.
    QSqlQuery q = m_ctx.db.exec(
        QStringLiteral("SELECT username, email, phone, role, status, pin_hash, club_name, club_address, logo_path, "
                       "pin_digits FROM accounts WHERE id = ?"),
        {r.accountId});
    if (!q.next())
        throw ApiError(404, QStringLiteral("Account not found."));
    // The PIN's argon2id hash: the program checks the PIN at the counter against it, offline.
    // A PIN of a few digits falls to an offline search quickly, so the hash goes only to a
    // counter that has just proved the password (it asks right after signing in); any other
    // token holder learns only that there is a PIN.
    const bool hasPin = !q.value(5).isNull();
    const QString issued = m_ctx.db
                               .scalar(QStringLiteral("SELECT created_at FROM tokens WHERE token_hash = ?"),
                                       {crypto::tokenDigest(r.bearerToken)})
                               .toString();
    // An unreadable or missing time gives an invalid date, which counts as not fresh, so the hash
    // is held back in doubt.
    const QDateTime issuedAt = QDateTime::fromString(issued, Qt::ISODateWithMs);
    // Ten minutes are 600 seconds: a token issued 599 seconds ago still gets the hash, one of 600
    // seconds does not.
    const bool freshSignIn = issuedAt.isValid() && issuedAt.secsTo(m_ctx.now()) < kPinHandoutMinutes * 60;
    const QJsonValue pin = hasPin && freshSignIn ? QJsonValue(q.value(5).toString()) : QJsonValue(QJsonValue::Null);
    const QJsonObject club{
        {QStringLiteral("id"), r.accountId},
        {QStringLiteral("name"), q.value(6).toString()},
        {QStringLiteral("address"), q.value(7).toString()},
        {QStringLiteral("logo"), q.value(8).isNull() ? QJsonValue() : QJsonValue(q.value(8).toString())}};
    const QJsonObject data{
        {QStringLiteral("id"), r.accountId},
        {QStringLiteral("username"), q.value(0).toString()},
        {QStringLiteral("email"), q.value(1).toString()},
        {QStringLiteral("phone"), q.value(2).toString()},
        {QStringLiteral("role"), q.value(3).toString()},
        {QStringLiteral("status"), q.value(4).toString()},
        {QStringLiteral("pin"), pin},
        {QStringLiteral("has_pin"), hasPin},
        // Sent with the hash; PINs set before lengths were kept have 4 digits.
        {QStringLiteral("pin_length"),
         pin.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(q.value(9).isNull() ? 4 : q.value(9).toInt())},
        {QStringLiteral("snooker_club"), club}};
    return http::ok({{QStringLiteral("message"), QStringLiteral("OK")}, {QStringLiteral("data"), data}});
}

Reply AccountsApi::sessions(Request &r)
{
    // The bearer token goes along so that the list can mark the sign-in that is asking.
    return http::ok({{QStringLiteral("data"), m_accounts.sessions(r.accountId, r.bearerToken)}});
}

Reply AccountsApi::endSession(Request &r)
{
    // Another club's session answers like a missing one.
    if (!m_accounts.endSession(r.accountId, r.idParam()))
        throw ApiError(404, QStringLiteral("Session not found."));
    return http::ok({{QStringLiteral("message"), QStringLiteral("Signed out")}});
}

// The old password is verified and the new one hashed in a single job. The device that asks stays
// signed in; the other tokens of the account are revoked in the same transaction that stores the
// hash.
Reply AccountsApi::updatePassword(Request &r)
{
    const JsonInput in(r.json);
    const QString oldPassword = rawText(in, QStringLiteral("old_password"));
    const QString password = rawText(in, QStringLiteral("password"));
    const QString confirmation = rawText(in, QStringLiteral("password_confirmation"));
    // The same budget as signing in: a stolen token is no way round the limit.
    const QString key = AccountStore::emailKey(m_accounts.emailOf(r.accountId));
    const QString client = r.clientAddress;
    checkGuess(key, client, r.accountId, kTooManyPasswords);
    // Stands before countGuess, so a new password that breaks the rules or a mistyped confirmation
    // does not use up an attempt.
    checkNewPassword(password, confirmation);
    m_hashes.admit();
    countGuess(key, client);
    const QString stored = m_accounts.passwordHash(r.accountId);
    const bool light = m_ctx.config.lightPasswordHashing;
    const qint64 accountId = r.accountId;
    const QByteArray keepToken = r.bearerToken;
    return m_hashes.run<QString>(
        [stored, oldPassword, password, light] {
            // An empty text is the signal for a wrong old password, read as such by the
            // continuation. The new password is not hashed in that case.
            return crypto::verifyPassword(stored, oldPassword) ? crypto::hashPassword(password, light) : QString();
        },
        [this, key, client, accountId, keepToken](QString hash) -> Reply {
            // 422, not 401: the program treats 401 as a dead session and would sign the club out.
            if (hash.isEmpty())
                throw ApiError(422, QStringLiteral("The current password is incorrect."),
                               QStringLiteral("old_password"));
            rightGuess(key, client, accountId);
            // With the hash stored but the tokens left alone, whoever is signed in with the old
            // password would stay so; hence one transaction for both.
            Transaction tx(m_ctx.db);
            m_accounts.setPasswordHash(accountId, hash);
            m_accounts.revokeAllTokens(accountId, keepToken);
            tx.commit();
            notifyPasswordChange(accountId);
            return http::ok({{QStringLiteral("message"), QStringLiteral("Password updated successfully")}});
        });
}

// Sets a first PIN without further proof, but replaces an existing one only against the current
// PIN. Attempts are counted per account id, apart from the password's counts.
Reply AccountsApi::updatePin(Request &r)
{
    const JsonInput in(r.json);
    const QString currentPin = pinText(in, QStringLiteral("current_pin"));
    const QString pin = pinText(in, QStringLiteral("pin"));
    const QString confirmation = pinText(in, QStringLiteral("pin_confirmation"));

    static const QRegularExpression pinPattern(QStringLiteral("^[0-9]{4,8}$"));
    // A missing PIN arrives as empty text and fails here. "0042" passes and keeps its zeros,
    // because it is handled as text throughout.
    if (!pinPattern.match(pin).hasMatch())
        throw ApiError(422, QStringLiteral("PIN must be 4 to 8 digits (0-9)."), QStringLiteral("pin"));
    if (pin != confirmation)
        throw ApiError(422, QStringLiteral("New PIN and confirmation PIN do not match."),
                       QStringLiteral("pin_confirmation"));

    const QString key = QString::number(r.accountId);
    const QString stored = m_ctx.db.scalar(QStringLiteral("SELECT pin_hash FROM accounts WHERE id = ?"), {r.accountId})
                               .toString();
    // With no PIN stored there is nothing to guess, so neither the limit nor the count applies.
    // Otherwise the attempt is counted before the check, as for passwords, so guesses sent side by
    // side see each other.
    if (!stored.isEmpty()) {
        if (currentPin.isEmpty())
            throw ApiError(422, QStringLiteral("Please enter your current PIN."), QStringLiteral("current_pin"));
        // Ten thousand PINs: without a limit a stolen token finds it in minutes.
        m_limits.check(kScopePin, key, kTooManyPins);
        m_hashes.admit();
        m_limits.recordFailure(kScopePin, key, limits::kPinPerAccount);
    }
    const bool light = m_ctx.config.lightPasswordHashing;
    const qint64 accountId = r.accountId;
    return m_hashes.run<QString>(
        [stored, currentPin, pin, light] {
            const bool allowed = stored.isEmpty() || crypto::verifyPassword(stored, currentPin);
            return allowed ? crypto::hashPassword(pin, light) : QString();
        },
        [this, key, accountId, stored, digits = int(pin.size())](QString hash) -> Reply {
            if (hash.isEmpty())
                throw ApiError(422, QStringLiteral("The current PIN is incorrect."), QStringLiteral("current_pin"));
            if (!stored.isEmpty())
                m_limits.reset(kScopePin, key);
            // pin_digits must change together with pin_hash, as userData sends it as the PIN's
            // length: "0042" is stored with 4.
            m_ctx.db.exec(QStringLiteral("UPDATE accounts SET pin_hash = ?, pin_digits = ?, pin_box = NULL, "
                                         "updated_at = ? WHERE id = ?"),
                          {hash, digits, m_ctx.timestamp(), accountId});
            return http::ok({{QStringLiteral("message"), QStringLiteral("PIN updated successfully")}});
        });
}

// Works in two stages. First the input is read and checked in full without changing anything; then
// `apply` does the writing, at once or, if the e-mail address moves to another mailbox, after the
// current password was verified.
Reply AccountsApi::updateClub(Request &r)
{
    // The program sends a multipart form; a JSON body with the same fields is taken too.
    QHash<QString, QString> fields;
    QByteArray logo;
    const QByteArray contentType = r.header("content-type");
    if (contentType.trimmed().toLower().startsWith("multipart/")) {
        const std::optional<QList<FormPart>> parts = parseMultipart(contentType, r.body);
        if (!parts)
            throw ApiError(422, QStringLiteral("The form could not be read."));
        for (const FormPart &part : *parts) {
            // Files under other names are ignored, and a "logo" sent as plain text becomes a field
            // nobody reads. Of two parts with the same name the later one wins.
            if (part.name == QLatin1String("logo") && part.isFile) {
                logo = part.data;
            } else if (!part.isFile) {
                QStringDecoder utf8(QStringDecoder::Utf8);
                const QString text = utf8(part.data);
                if (utf8.hasError())
                    throw ApiError(422,
                                   QStringLiteral("The %1 field is not valid UTF-8.").arg(JsonInput::label(part.name)),
                                   part.name);
                fields.insert(part.name, text);
            }
        }
    } else {
        const QJsonDocument doc = QJsonDocument::fromJson(r.body);
        if (!doc.isObject())
            throw ApiError(422, QStringLiteral("The request must be a form or a JSON object."));
        const QJsonObject o = doc.object();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!it.value().isString() && !it.value().isNull())
                throw ApiError(422, QStringLiteral("The %1 field must be text.").arg(JsonInput::label(it.key())),
                               it.key());
            // A null passes the type check but is not stored, so it means the same as a field left
            // out. A JSON body cannot bring a logo, since the image is taken only from a file
            // part.
            if (it.value().isString())
                fields.insert(it.key(), it.value().toString());
        }
        http::checkJsonText(r.body, QJsonObject(), {});
    }

    // A field left out keeps its value; one sent is checked like on sign-up.
    const auto take = [&fields](const QString &key, int maxLength, bool required) -> std::optional<QString> {
        // Three outcomes are kept apart: nothing for a field left out, an empty text to clear an
        // optional one, and an error for a required one sent empty. An empty phone is stored as
        // empty; an empty name is refused.
        if (!fields.contains(key))
            return std::nullopt;
        QString value = fields.value(key).trimmed();
        if (value.isNull())
            value = QStringLiteral(""); // bound as an empty text, not as NULL
        if (!http::isCleanText(value, key == QLatin1String("address")))
            throw ApiError(
                422, QStringLiteral("The %1 field may not contain control characters.").arg(JsonInput::label(key)),
                key);
        if (required && value.isEmpty())
            throw ApiError(422, QStringLiteral("The %1 field is required.").arg(JsonInput::label(key)), key);
        // Measured after trimming, so outer blanks do not count. size() counts UTF-16 units, so a
        // character outside the basic plane, such as most emoji, counts as two.
        if (value.size() > maxLength)
            throw ApiError(422,
                           QStringLiteral("The %1 field may not be longer than %2 characters.")
                               .arg(JsonInput::label(key))
                               .arg(maxLength),
                           key);
        return value;
    };
    const std::optional<QString> name = take(QStringLiteral("name"), 255, true);
    const std::optional<QString> username = take(QStringLiteral("username"), 255, true);
    const std::optional<QString> phone = take(QStringLiteral("phone"), 64, false);
    const std::optional<QString> email = take(QStringLiteral("email"), 254, true);
    const std::optional<QString> address = take(QStringLiteral("address"), 1000, false);
    const QString oldEmail = m_accounts.emailOf(r.accountId);
    bool emailChanges = false;
    if (email) {
        if (!AccountStore::isValidEmail(*email))
            throw ApiError(422, QStringLiteral("The email field must be a valid email address."),
                           QStringLiteral("email"));
        const std::optional<qint64> owner = m_accounts.findByEmail(*email);
        // Finding the account itself is fine: a form may send the unchanged address along with the
        // other fields.
        if (owner && *owner != r.accountId)
            throw ApiError(422, QStringLiteral("The email has already been taken."), QStringLiteral("email"));
        // The same address in other letter case reaches the same mailbox.
        emailChanges = AccountStore::emailKey(*email) != AccountStore::emailKey(oldEmail);
    }
    QString logoType;
    // An empty file part is treated as no logo, so the current one stays. The type is taken from
    // the image's bytes, not from what the form claims about them.
    if (!logo.isEmpty()) {
        if (logo.size() > m_ctx.config.maxLogoBytes)
            throw ApiError(
                422,
                QStringLiteral("The logo may not be larger than %1 MB.").arg(m_ctx.config.maxLogoBytes / (1 << 20)),
                QStringLiteral("logo"));
        logoType = Storage::imageType(logo);
        if (logoType.isEmpty())
            throw ApiError(422, QStringLiteral("The logo must be a PNG, JPEG or WebP image."), QStringLiteral("logo"));
    }

    const qint64 accountId = r.accountId;
    // Captures everything by value, because it may run later as part of the hash pool's
    // continuation, when this function's variables are gone.
    const auto apply = [this, accountId, name, username, phone, email, address, logo, logoType, oldEmail,
                        emailChanges]() -> Reply {
        if (emailChanges) {
            // Another club may have taken the address while the password was checked.
            const std::optional<qint64> owner = m_accounts.findByEmail(*email);
            if (owner && *owner != accountId)
                throw ApiError(422, QStringLiteral("The email has already been taken."), QStringLiteral("email"));
        }
        // The file is written before the transaction, so the row does not point to a file that is
        // not there yet. If anything fails after that, the catch block below removes the new file
        // again.
        const QString newLogo = logoType.isEmpty() ? QString() : m_storage.saveLogo(logo, logoType);
        QString oldLogo;
        try {
            Transaction tx(m_ctx.db);
            // Read under the row's lock: of two logos sent at once, the second removes the
            // first's file instead of leaving it behind.
            oldLogo = m_ctx.db
                          .scalar(QStringLiteral("SELECT logo_path FROM accounts WHERE id = ?")
                                      + m_ctx.db.dialect().lockRows(),
                                  {accountId})
                          .toString();
            const QString now = m_ctx.timestamp();
            const auto set = [&](const char *column, const std::optional<QString> &value) {
                // A value left out does not touch its column. The column name is put into the SQL
                // text, so it must be a literal from the code as in the calls below; the value
                // itself is bound.
                if (value)
                    m_ctx.db.exec(QStringLiteral("UPDATE accounts SET %1 = ? WHERE id = ?").arg(QLatin1String(column)),
                                  {*value, accountId});
            };
            set("club_name", name);
            set("username", username);
            set("phone", phone);
            set("club_address", address);
            // email_key is derived from email and both are written in one statement, so they
            // cannot disagree. This also runs when only the letter case differs, which changes the
            // shown address without asking for the password.
            if (email)
                m_ctx.db.exec(QStringLiteral("UPDATE accounts SET email = ?, email_key = ? WHERE id = ?"),
                              {*email, AccountStore::emailKey(*email), accountId});
            // A link sent to the old address must not reach the account any more.
            if (emailChanges)
                m_accounts.cancelResetLinks(accountId);
            if (!newLogo.isEmpty())
                set("logo_path", newLogo);
            m_ctx.db.exec(QStringLiteral("UPDATE accounts SET updated_at = ? WHERE id = ?"), {now, accountId});
            tx.commit();
        } catch (...) {
            m_storage.remove(newLogo);
            throw;
        }
        // The old file goes only after the commit. Removed any earlier, a rollback would leave the
        // row naming a file that is gone.
        if (!newLogo.isEmpty() && !oldLogo.isEmpty())
            m_storage.remove(oldLogo);
        // Written to the old address, because that is where the previous owner would notice a
        // change they did not make.
        if (emailChanges)
            writeOutbox(oldEmail, QStringLiteral("The e-mail address of your Tavrel account was changed"),
                        QStringLiteral("The e-mail address of this club account was changed to %1.\n"
                                       "Sign-in and password reset now use the new address.\n"
                                       "If it was not you, contact support at once.\n")
                            .arg(*email));
        return http::ok(
            {{QStringLiteral("message"), QStringLiteral("Club updated successfully")},
             {QStringLiteral("logo"),
              newLogo.isEmpty() ? (oldLogo.isEmpty() ? QJsonValue() : QJsonValue(oldLogo)) : QJsonValue(newLogo)}});
    };
    if (!emailChanges)
        return apply();

    // A stolen token must not be enough to take the account: moving it to another address
    // needs the password too, and is limited like any other password check.
    const QString password = fields.value(QStringLiteral("current_password"));
    if (password.isEmpty())
        throw ApiError(422, QStringLiteral("Enter your current password to change the e-mail address."),
                       QStringLiteral("current_password"));
    // Uses the old address, which is still the account's own, so these attempts share the budget
    // of sign-ins and password changes.
    const QString key = AccountStore::emailKey(oldEmail);
    const QString client = r.clientAddress;
    checkGuess(key, client, accountId, kTooManyPasswords);
    m_hashes.admit();
    countGuess(key, client);
    const QString stored = m_accounts.passwordHash(accountId);
    return m_hashes.run<bool>([stored, password] { return crypto::verifyPassword(stored, password); },
                              [this, key, client, accountId, apply](bool matches) -> Reply {
                                  if (!matches)
                                      throw ApiError(422, QStringLiteral("The current password is incorrect."),
                                                     QStringLiteral("current_password"));
                                  rightGuess(key, client, accountId);
                                  return apply();
                              });
}
