#include "AccountsApi.h"

#include "AccountStore.h"
#include "Crypto.h"
#include "Database.h"
#include "Multipart.h"
#include "Router.h"
#include "ServiceContext.h"
#include "Storage.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrlQuery>

namespace {

const QString kForgotAnswer =
    QStringLiteral("If an account exists for this address, a password reset link has been sent to it.");
constexpr int kResetLinkMinutes = 60;

QString htmlEscape(const QString &s) { return s.toHtmlEscaped(); }

QString resetPage(const QString &token, const QString &notice)
{
    return QStringLiteral(
               "<!doctype html><html><head><meta charset=\"utf-8\"><title>Reset password</title></head>"
               "<body style=\"font-family:sans-serif;max-width:28em;margin:3em auto\">"
               "<h1>Reset password</h1><p>%1</p>"
               "<form method=\"post\" action=\"/reset-password\">"
               "<input type=\"hidden\" name=\"token\" value=\"%2\">"
               "<p><label>New password<br><input type=\"password\" name=\"password\" minlength=\"6\" required></label></p>"
               "<p><label>Confirm password<br><input type=\"password\" name=\"password_confirmation\" required></label></p>"
               "<p><button type=\"submit\">Set password</button></p></form></body></html>")
        .arg(htmlEscape(notice), htmlEscape(token));
}

QString messagePage(const QString &text)
{
    return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><title>Reset password</title></head>"
                          "<body style=\"font-family:sans-serif;max-width:28em;margin:3em auto\"><p>%1</p></body></html>")
        .arg(htmlEscape(text));
}

// The one password rule of the service, shared by the profile change and the reset page.
void checkNewPassword(const QString &password, const QString &confirmation)
{
    if (password.size() < AccountStore::kMinPasswordLength)
        throw ApiError(422, QStringLiteral("Password must be at least %1 characters").arg(AccountStore::kMinPasswordLength),
                       QStringLiteral("password"));
    if (password.size() > AccountStore::kMaxPasswordLength)
        throw ApiError(422, QStringLiteral("The password may not be longer than %1 characters.")
                                .arg(AccountStore::kMaxPasswordLength), QStringLiteral("password"));
    if (password != confirmation)
        throw ApiError(422, QStringLiteral("Passwords do not match"), QStringLiteral("password_confirmation"));
}

// Passwords are taken exactly as typed; only the presence and type are checked here.
QString rawText(const JsonInput &in, const QString &key)
{
    const QJsonValue v = in.value(key);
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
    if (v.isUndefined() || v.isNull())
        return {};
    if (!v.isString())
        throw ApiError(422, QStringLiteral("The %1 field must be text.").arg(JsonInput::label(key)), key);
    return v.toString();
}

} // namespace

void AccountsApi::registerRoutes(Router &router)
{
    const auto bind = [this](Reply (AccountsApi::*fn)(Request &)) {
        return [this, fn](Request &r) { return (this->*fn)(r); };
    };
    router.add(QStringLiteral("POST"), QStringLiteral("/api/login"), Access::Public, Body::Json, bind(&AccountsApi::login));
    router.add(QStringLiteral("POST"), QStringLiteral("/api/logout"), Access::Account, Body::Json, bind(&AccountsApi::logout));
    router.add(QStringLiteral("POST"), QStringLiteral("/api/account-exists"), Access::Account, Body::Json,
               bind(&AccountsApi::accountExists));
    router.add(QStringLiteral("POST"), QStringLiteral("/api/forgot-password"), Access::Public, Body::Json,
               bind(&AccountsApi::forgotPassword));
    router.add(QStringLiteral("GET"), QStringLiteral("/reset-password"), Access::Public, Body::None,
               bind(&AccountsApi::resetPasswordForm));
    router.add(QStringLiteral("POST"), QStringLiteral("/reset-password"), Access::Public, Body::Raw,
               bind(&AccountsApi::resetPassword));
    router.add(QStringLiteral("GET"), QStringLiteral("/api/user-data"), Access::Account, Body::None,
               bind(&AccountsApi::userData));
    router.add(QStringLiteral("POST"), QStringLiteral("/api/update-password"), Access::Account, Body::Json,
               bind(&AccountsApi::updatePassword));
    router.add(QStringLiteral("POST"), QStringLiteral("/api/update-pin"), Access::Account, Body::Json,
               bind(&AccountsApi::updatePin));
    router.add(QStringLiteral("POST"), QStringLiteral("/api/update-club"), Access::Account, Body::Raw,
               bind(&AccountsApi::updateClub), m_ctx.config.maxUploadBody);
}

Reply AccountsApi::login(Request &r)
{
    const JsonInput in(r.json);
    const QString email = in.requiredText(QStringLiteral("email"));
    const QString password = rawText(in, QStringLiteral("password"));
    if (password.size() > AccountStore::kMaxPasswordLength)
        return http::error(401, QStringLiteral("Invalid email or password."));
    const std::optional<qint64> id = m_accounts.checkCredentials(email, password);
    if (!id)
        return http::error(401, QStringLiteral("Invalid email or password."));
    const QByteArray token = m_accounts.issueToken(*id);
    return http::ok({{QStringLiteral("message"), QStringLiteral("Login successful")},
                     {QStringLiteral("token"), QString::fromLatin1(token)},
                     {QStringLiteral("token_type"), QStringLiteral("Bearer")},
                     {QStringLiteral("expires_at"),
                      m_ctx.now().addDays(m_ctx.config.tokenLifetimeDays).toString(Qt::ISODate)},
                     {QStringLiteral("user"), m_accounts.userObject(*id)}});
}

Reply AccountsApi::logout(Request &r)
{
    m_accounts.revokeToken(r.bearerToken);
    return http::ok({{QStringLiteral("message"), QStringLiteral("Logged out")}});
}

Reply AccountsApi::accountExists(Request &r)
{
    const JsonInput in(r.json);
    const QString email = in.requiredText(QStringLiteral("email"));
    return http::ok({{QStringLiteral("exists"), m_accounts.findByEmail(email).has_value()}});
}

Reply AccountsApi::forgotPassword(Request &r)
{
    const JsonInput in(r.json);
    const QString email = in.requiredText(QStringLiteral("email"));
    if (!AccountStore::isValidEmail(email))
        throw ApiError(422, QStringLiteral("The email field must be a valid email address."), QStringLiteral("email"));
    // Known and unknown addresses get the same answer, so the form tells nobody who has an account.
    m_ctx.db.exec(QStringLiteral("DELETE FROM password_resets WHERE used = 1 OR expires_at <= ?"),
                  {m_ctx.now().toSecsSinceEpoch()});
    if (const std::optional<qint64> id = m_accounts.findByEmail(email)) {
        const QByteArray token = crypto::randomToken();
        m_ctx.db.exec(QStringLiteral("INSERT INTO password_resets (account_id, token_hash, expires_at) VALUES (?, ?, ?)"),
                      {*id, crypto::tokenDigest(token),
                       m_ctx.now().addSecs(kResetLinkMinutes * 60).toSecsSinceEpoch()});
        const QString address = m_ctx.db.scalar(QStringLiteral("SELECT email FROM accounts WHERE id = ?"), {*id}).toString();
        const QString link = m_ctx.publicUrl + QStringLiteral("/reset-password?token=") + QString::fromLatin1(token);
        writeOutbox(address, QStringLiteral("Reset your Tavrel password"),
                    QStringLiteral("Someone asked to reset the password of this club account.\n"
                                   "Open this link within %1 minutes to choose a new one:\n%2\n"
                                   "If it was not you, ignore this message.\n")
                        .arg(kResetLinkMinutes).arg(link));
    }
    return http::ok({{QStringLiteral("message"), kForgotAnswer}});
}

void AccountsApi::writeOutbox(const QString &to, const QString &subject, const QString &text)
{
    QFile file(m_ctx.config.outboxPath);
    const bool isNew = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qWarning().noquote() << "[SERVICE] cannot write the outbox" << m_ctx.config.outboxPath;
        return;
    }
    // The links in it sign anyone in who reads them.
    if (isNew)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString block = QStringLiteral("Date: %1\nTo: %2\nSubject: %3\n\n%4\n----\n")
                              .arg(m_ctx.now().toString(Qt::ISODate), to, subject, text);
    file.write(block.toUtf8());
}

Reply AccountsApi::resetPasswordForm(Request &r)
{
    const QString token = r.query.queryItemValue(QStringLiteral("token"));
    if (token.isEmpty())
        return http::html(404, messagePage(QStringLiteral("This reset link is not valid.")));
    return http::html(200, resetPage(token, QStringLiteral("Choose a new password for your club account.")));
}

Reply AccountsApi::resetPassword(Request &r)
{
    // Browsers encode spaces in form fields as "+", which QUrlQuery would keep as a plus.
    QByteArray encoded = r.body;
    encoded.replace('+', "%20");
    const QUrlQuery form(QString::fromUtf8(encoded));
    const auto field = [&form](const char *key) {
        return form.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    };
    const QString token = field("token");
    const QString password = field("password");
    const QString confirmation = field("password_confirmation");

    QSqlQuery q = m_ctx.db.exec(
        QStringLiteral("SELECT id, account_id FROM password_resets WHERE token_hash = ? AND used = 0 AND expires_at > ?"),
        {crypto::tokenDigest(token.toLatin1()), m_ctx.now().toSecsSinceEpoch()});
    if (token.isEmpty() || !q.next())
        return http::html(422, messagePage(QStringLiteral("This reset link is not valid or has expired. Ask for a new one.")));
    const qint64 resetId = q.value(0).toLongLong();
    const qint64 accountId = q.value(1).toLongLong();
    try {
        checkNewPassword(password, confirmation);
    } catch (const ApiError &e) {
        return http::html(422, resetPage(token, e.message()));
    }
    Transaction tx(m_ctx.db);
    m_accounts.setPassword(accountId, password);
    m_ctx.db.exec(QStringLiteral("UPDATE password_resets SET used = 1 WHERE id = ?"), {resetId});
    // Whoever knew the old password is signed out everywhere.
    m_accounts.revokeAllTokens(accountId);
    tx.commit();
    return http::html(200, messagePage(QStringLiteral("Your password has been changed. You can sign in now.")));
}

Reply AccountsApi::userData(Request &r)
{
    QSqlQuery q = m_ctx.db.exec(
        QStringLiteral("SELECT username, email, phone, role, status, pin_box, club_name, club_address, logo_path "
                       "FROM accounts WHERE id = ?"),
        {r.accountId});
    if (!q.next())
        throw ApiError(404, QStringLiteral("Account not found."));
    QJsonValue pin = QJsonValue::Null;
    if (!q.value(5).isNull()) {
        const std::optional<QString> plain = m_ctx.key.open(q.value(5).toString());
        if (plain)
            pin = *plain;
        else
            qWarning() << "[SERVICE] the PIN of account" << r.accountId << "cannot be read with this key";
    }
    const QJsonObject club{{QStringLiteral("id"), r.accountId},
                           {QStringLiteral("name"), q.value(6).toString()},
                           {QStringLiteral("address"), q.value(7).toString()},
                           {QStringLiteral("logo"), q.value(8).isNull() ? QJsonValue() : QJsonValue(q.value(8).toString())}};
    const QJsonObject data{{QStringLiteral("id"), r.accountId},
                           {QStringLiteral("username"), q.value(0).toString()},
                           {QStringLiteral("email"), q.value(1).toString()},
                           {QStringLiteral("phone"), q.value(2).toString()},
                           {QStringLiteral("role"), q.value(3).toString()},
                           {QStringLiteral("status"), q.value(4).toString()},
                           {QStringLiteral("pin"), pin},
                           {QStringLiteral("snooker_club"), club}};
    return http::ok({{QStringLiteral("message"), QStringLiteral("OK")}, {QStringLiteral("data"), data}});
}

Reply AccountsApi::updatePassword(Request &r)
{
    const JsonInput in(r.json);
    const QString oldPassword = rawText(in, QStringLiteral("old_password"));
    const QString password = rawText(in, QStringLiteral("password"));
    const QString confirmation = rawText(in, QStringLiteral("password_confirmation"));
    // 422, not 401: the program treats 401 as a dead session and would sign the club out.
    if (!m_accounts.checkPassword(r.accountId, oldPassword))
        throw ApiError(422, QStringLiteral("The current password is incorrect."), QStringLiteral("old_password"));
    checkNewPassword(password, confirmation);
    Transaction tx(m_ctx.db);
    m_accounts.setPassword(r.accountId, password);
    m_accounts.revokeAllTokens(r.accountId, r.bearerToken);
    tx.commit();
    return http::ok({{QStringLiteral("message"), QStringLiteral("Password updated successfully")}});
}

Reply AccountsApi::updatePin(Request &r)
{
    const JsonInput in(r.json);
    const QString currentPin = pinText(in, QStringLiteral("current_pin"));
    const QString pin = pinText(in, QStringLiteral("pin"));
    const QString confirmation = pinText(in, QStringLiteral("pin_confirmation"));

    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    if (!fourDigits.match(pin).hasMatch())
        throw ApiError(422, QStringLiteral("PIN must be exactly 4 digits (0-9)."), QStringLiteral("pin"));
    if (pin != confirmation)
        throw ApiError(422, QStringLiteral("New PIN and confirmation PIN do not match."), QStringLiteral("pin_confirmation"));

    const QVariant box = m_ctx.db.scalar(QStringLiteral("SELECT pin_box FROM accounts WHERE id = ?"), {r.accountId});
    if (!box.isNull()) {
        if (currentPin.isEmpty())
            throw ApiError(422, QStringLiteral("Please enter your current PIN."), QStringLiteral("current_pin"));
        const std::optional<QString> stored = m_ctx.key.open(box.toString());
        if (!stored || *stored != currentPin)
            throw ApiError(422, QStringLiteral("The current PIN is incorrect."), QStringLiteral("current_pin"));
    }
    m_ctx.db.exec(QStringLiteral("UPDATE accounts SET pin_box = ?, updated_at = ? WHERE id = ?"),
                  {m_ctx.key.seal(pin), m_ctx.timestamp(), r.accountId});
    return http::ok({{QStringLiteral("message"), QStringLiteral("PIN updated successfully")}});
}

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
            if (part.name == QLatin1String("logo") && part.isFile)
                logo = part.data;
            else if (!part.isFile)
                fields.insert(part.name, QString::fromUtf8(part.data));
        }
    } else {
        const QJsonDocument doc = QJsonDocument::fromJson(r.body);
        if (!doc.isObject())
            throw ApiError(422, QStringLiteral("The request must be a form or a JSON object."));
        const QJsonObject o = doc.object();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!it.value().isString() && !it.value().isNull())
                throw ApiError(422, QStringLiteral("The %1 field must be text.").arg(JsonInput::label(it.key())), it.key());
            if (it.value().isString())
                fields.insert(it.key(), it.value().toString());
        }
    }

    // A field left out keeps its value; one sent is checked like on sign-up.
    const auto take = [&fields](const QString &key, int maxLength, bool required) -> std::optional<QString> {
        if (!fields.contains(key))
            return std::nullopt;
        QString value = fields.value(key).trimmed();
        if (value.isNull())
            value = QStringLiteral(""); // bound as an empty text, not as NULL
        if (required && value.isEmpty())
            throw ApiError(422, QStringLiteral("The %1 field is required.").arg(JsonInput::label(key)), key);
        if (value.size() > maxLength)
            throw ApiError(422, QStringLiteral("The %1 field may not be longer than %2 characters.")
                                    .arg(JsonInput::label(key)).arg(maxLength), key);
        return value;
    };
    const std::optional<QString> name = take(QStringLiteral("name"), 255, true);
    const std::optional<QString> username = take(QStringLiteral("username"), 255, true);
    const std::optional<QString> phone = take(QStringLiteral("phone"), 64, false);
    const std::optional<QString> email = take(QStringLiteral("email"), 254, true);
    const std::optional<QString> address = take(QStringLiteral("address"), 1000, false);
    if (email) {
        if (!AccountStore::isValidEmail(*email))
            throw ApiError(422, QStringLiteral("The email field must be a valid email address."), QStringLiteral("email"));
        const std::optional<qint64> owner = m_accounts.findByEmail(*email);
        if (owner && *owner != r.accountId)
            throw ApiError(422, QStringLiteral("The email has already been taken."), QStringLiteral("email"));
    }
    QString logoType;
    if (!logo.isEmpty()) {
        if (logo.size() > m_ctx.config.maxLogoBytes)
            throw ApiError(422, QStringLiteral("The logo may not be larger than %1 MB.")
                                    .arg(m_ctx.config.maxLogoBytes / (1 << 20)), QStringLiteral("logo"));
        logoType = Storage::imageType(logo);
        if (logoType.isEmpty())
            throw ApiError(422, QStringLiteral("The logo must be a PNG, JPEG or WebP image."), QStringLiteral("logo"));
    }

    const QString oldLogo =
        m_ctx.db.scalar(QStringLiteral("SELECT logo_path FROM accounts WHERE id = ?"), {r.accountId}).toString();
    const QString newLogo = logoType.isEmpty() ? QString() : m_storage.saveLogo(logo, logoType);
    try {
        Transaction tx(m_ctx.db);
        const QString now = m_ctx.timestamp();
        const auto set = [&](const char *column, const std::optional<QString> &value) {
            if (value)
                m_ctx.db.exec(QStringLiteral("UPDATE accounts SET %1 = ? WHERE id = ?").arg(QLatin1String(column)),
                              {*value, r.accountId});
        };
        set("club_name", name);
        set("username", username);
        set("phone", phone);
        set("club_address", address);
        if (email)
            m_ctx.db.exec(QStringLiteral("UPDATE accounts SET email = ?, email_key = ? WHERE id = ?"),
                          {*email, AccountStore::emailKey(*email), r.accountId});
        if (!newLogo.isEmpty())
            set("logo_path", newLogo);
        m_ctx.db.exec(QStringLiteral("UPDATE accounts SET updated_at = ? WHERE id = ?"), {now, r.accountId});
        tx.commit();
    } catch (...) {
        m_storage.remove(newLogo);
        throw;
    }
    if (!newLogo.isEmpty() && !oldLogo.isEmpty())
        m_storage.remove(oldLogo);
    return http::ok({{QStringLiteral("message"), QStringLiteral("Club updated successfully")},
                     {QStringLiteral("logo"), newLogo.isEmpty() ? (oldLogo.isEmpty() ? QJsonValue() : QJsonValue(oldLogo))
                                                                : QJsonValue(newLogo)}});
}
