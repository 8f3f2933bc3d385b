/*
 * Sends the account and club requests through ApiClient::exchange and judges the raw answers here.
 * Most calls take one path: jsonCall fills in verb, address and headers, the method adds a body if
 * it has one, and run sends the call and returns the JSON object or throws SettingsServiceError.
 * updateClub assembles a multipart call of its own but also ends in run. fetchLogo goes around run
 * because it expects image bytes, and it reports a failure in its result instead of throwing. The
 * token is read from SessionManager whenever a call is built, so a call carries the token of that
 * moment.
 */
#include "services/SettingsService.h"

#include "core/AppConfig.h"
#include "core/network/ApiClient.h"
#include "core/network/ApiConstants.h"
#include "core/network/HttpCall.h"
#include "core/session/SessionManager.h"
#include "services/SettingsServiceError.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QByteArray bearer()
{
    return "Bearer " + SessionManager::instance().token().toUtf8();
}

QUrl serviceUrl(const char *path)
{
    // Base and path are joined as plain text with no separator added between them.
    return QUrl(AppConfig::current().serviceBaseUrl + QLatin1String(path));
}

QHttpPart textPart(const char *name, const QString &value)
{
    QHttpPart part;
    // The name is inserted without any escaping, so it has to be a plain literal, as it is in the
    // calls below.
    part.setRawHeader("Content-Disposition", QByteArray("form-data; name=\"") + name + '"');
    part.setBody(value.toUtf8());
    return part;
}

// The file name goes into a quoted header parameter: a quote or a line break in it
// would end the parameter or the header, so those are percent-encoded (the form
// encoding's own rule for them).
QByteArray quotedFileName(const QString &fileName)
{
    QByteArray result;
    // Working on UTF-8 bytes cannot split a character, since these three never occur inside a
    // multi-byte sequence. The name a"b.png becomes a%22b.png.
    for (const char c : fileName.toUtf8()) {
        if (c == '"')
            result += "%22";
        else if (c == '\r')
            result += "%0D";
        else if (c == '\n')
            result += "%0A";
        else
            result += c;
    }
    return result;
}

QString compactText(const QJsonDocument &document)
{
    return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
}

} // namespace

JsonBody SettingsService::passwordBody(const QString &oldPassword, const QString &password, const QString &confirmation)
{
    JsonBody body;
    body.add(QStringLiteral("old_password"), oldPassword);
    body.add(QStringLiteral("password"), password);
    body.add(QStringLiteral("password_confirmation"), confirmation);
    return body;
}

JsonBody SettingsService::pinBody(const QString &currentPin, const QString &pin, const QString &confirmation)
{
    JsonBody body;
    if (!currentPin.isEmpty())
        body.add(QStringLiteral("current_pin"), currentPin);
    body.add(QStringLiteral("pin"), pin);
    body.add(QStringLiteral("pin_confirmation"), confirmation);
    return body;
}

// Leaves the body unset; methods that send one fill it in before run.
HttpCall SettingsService::jsonCall(const char *verb, const char *path)
{
    HttpCall call;
    call.verb = verb;
    call.url = serviceUrl(path);
    call.headers = {{"Authorization", bearer()}, {"Accept", "application/json"}, {"Content-Type", "application/json"}};
    return call;
}

QCoro::Task<QVariantMap> SettingsService::fetchUserData()
{
    co_return co_await run(jsonCall("GET", ApiConstants::userData));
}

QCoro::Task<QVariantMap> SettingsService::updatePassword(QString oldPassword, QString password, QString confirmation)
{
    HttpCall call = jsonCall("POST", ApiConstants::updatePassword);
    call.body = passwordBody(oldPassword, password, confirmation).toJson();
    co_return co_await run(std::move(call));
}

QCoro::Task<QVariantMap> SettingsService::fetchSessions()
{
    co_return co_await run(jsonCall("GET", ApiConstants::sessions));
}

QCoro::Task<QVariantMap> SettingsService::endSession(qint64 id)
{
    HttpCall call = jsonCall("DELETE", ApiConstants::sessions);
    // Replaces the address set by jsonCall, because this one contains the id. The result of
    // sessionById is used as the full address, without serviceUrl.
    call.url = QUrl(ApiConstants::sessionById(id));
    co_return co_await run(std::move(call));
}

QCoro::Task<QVariantMap> SettingsService::updatePin(QString currentPin, QString pin, QString confirmation)
{
    HttpCall call = jsonCall("POST", ApiConstants::updatePin);
    call.body = pinBody(currentPin, pin, confirmation).toJson();
    co_return co_await run(std::move(call));
}

QCoro::Task<QVariantMap> SettingsService::updateClub(QString name, QString username, QString phone, QString email,
                                                     QString address, std::optional<QString> logoPath,
                                                     std::optional<QString> currentPassword)
{
    // The unique_ptr owns the form until the call takes it. If the logo cannot be opened, the
    // throw destroys the form and, with it, the file object that is its child.
    auto multipart = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    multipart->append(textPart("name", name));
    multipart->append(textPart("username", username));
    multipart->append(textPart("phone", phone));
    multipart->append(textPart("email", email));
    multipart->append(textPart("address", address));
    if (currentPassword)
        multipart->append(textPart("current_password", *currentPassword));
    if (logoPath) {
        // Streamed from the file rather than read into memory first.
        auto *file = new QFile(*logoPath, multipart.get());
        // Fails before anything is sent, so there is no answer to pass on and the error's body
        // stays invalid.
        if (!file->open(QIODevice::ReadOnly))
            throw SettingsServiceError(QVariant(),
                                       QStringLiteral("Could not read the logo file: ") + file->errorString());
        QHttpPart logo;
        // Only the last component of the path is sent, not the local directories.
        logo.setRawHeader("Content-Disposition", "form-data; name=\"logo\"; filename=\""
                                                     + quotedFileName(QFileInfo(*logoPath).fileName()) + '"');
        logo.setRawHeader("Content-Type", "application/octet-stream");
        // The part does not take ownership of the device. The file has to stay open and alive
        // until the request is sent, which its parent, the form, ensures.
        logo.setBodyDevice(file);
        multipart->append(logo);
    }

    HttpCall call;
    call.verb = "POST";
    call.url = serviceUrl(ApiConstants::updateClub);
    // No Content-Type here, unlike in jsonCall: a multipart type has to name the boundary, and
    // that belongs to the form object.
    call.headers = {{"Authorization", bearer()}, {"Accept", "application/json"}};
    // Ownership leaves the unique_ptr here; the call carries the form as a raw pointer from now
    // on.
    call.multipart = multipart.release();
    co_return co_await run(std::move(call));
}

QCoro::Task<SettingsService::Logo> SettingsService::fetchLogo(QString path)
{
    HttpCall call;
    call.verb = "GET";
    call.url = QUrl(AppConfig::current().serviceBaseUrl + QStringLiteral("/storage/") + path);
    // Unlike the other calls, this one sends no Authorization header.
    call.headers = {{"Accept", "image/*"}};
    call.limit = std::chrono::milliseconds(15000);
    const HttpAnswer answer = co_await ApiClient::instance().exchange(std::move(call));
    Logo logo;
    // A body of exactly 5242880 bytes is still decoded; one byte more leaves the image null.
    if (answer.answered() && answer.status == 200 && answer.body.size() <= 5 * 1024 * 1024)
        logo.image.loadFromData(answer.body);
    // The null image is the sole sign of failure, so an answer with status 200 that is too large
    // or cannot be decoded is reported as "status 200".
    if (logo.image.isNull())
        logo.failure = answer.answered() ? QStringLiteral("status %1").arg(answer.status) : answer.error;
    co_return logo;
}

// Common end of the calls that expect a JSON object. The checks run in a fixed order: no answer at
// all, not JSON, a status outside 200 to 299, and last a document that is not an object.
QCoro::Task<QVariantMap> SettingsService::run(HttpCall call)
{
    // No time limit here: these wait for the service as long as the connection lives.
    call.limit.reset();
    const HttpAnswer answer = co_await ApiClient::instance().exchange(std::move(call));
    if (!answer.answered())
        throw SettingsServiceError(QVariant(), answer.error);

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(answer.body, &error);
    // Parsing comes before the status check, so an HTML error page ends here with its status in
    // the text. So does an empty body, even with a status of success.
    if (error.error != QJsonParseError::NoError)
        throw SettingsServiceError(QVariant(), QStringLiteral("The answer of the service is not JSON (%1, status %2)")
                                                   .arg(error.errorString())
                                                   .arg(answer.status));
    // A list is kept as well, so that the errors below can hand over whatever the service sent.
    const QVariant decoded = document.isObject() ? QVariant(document.object().toVariantMap())
                                                 : QVariant(document.array().toVariantList());
    if (answer.status < 200 || answer.status > 299)
        throw SettingsServiceError(decoded, compactText(document));
    // Reached only with a successful status: a bare list such as [] still counts as an error.
    if (!document.isObject())
        throw SettingsServiceError(decoded, QStringLiteral("The answer of the service is not an object: ")
                                                + compactText(document));
    co_return decoded.toMap();
}
