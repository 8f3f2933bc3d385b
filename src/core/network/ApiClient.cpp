#include "core/network/ApiClient.h"

#include "core/AppConfig.h"
#include "core/AppHooks.h"
#include "core/network/ApiException.h"
#include "core/session/SessionManager.h"
#include "core/network/IdempotencyKey.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QDebug>
#include <QHostAddress>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QTimer>

#include <memory>

namespace {

// What the handlers attached to one reply found out while it ran. Shared with the
// handlers so that nothing they touch lives in the coroutine frame.
struct ReplyWatch
{
    bool timedOut = false;
    bool tooLarge = false;
};

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Method and path, for log lines: enough to find the request, nothing secret.
QString describe(const QByteArray &verb, const QUrl &url)
{
    return QString::fromLatin1(verb) + QLatin1Char(' ') + url.path();
}

bool isSocketError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        // Proxy trouble keeps us off the network just the same.
        return error >= QNetworkReply::ProxyConnectionRefusedError && error <= QNetworkReply::UnknownProxyError;
    }
}

// Errors below the HTTP level: no usable answer arrived, whatever the status says.
bool isTransportError(QNetworkReply::NetworkError error)
{
    return error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied;
}

// The text of a "message" or "error" field, or nothing when it is absent or null.
// Blank texts count as absent: the staff would otherwise read an empty message.
std::optional<QString> textField(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    QString text;
    if (value.isString())
        text = value.toString();
    else if (value.isDouble() || value.isBool())
        text = value.toVariant().toString();
    else if (value.isArray())
        text = QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    else if (value.isObject())
        text = QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

ApiClient &ApiClient::instance()
{
    static ApiClient client;
    return client;
}

void ApiClient::resetSettingsForTesting()
{
    m_timeout = kDefaultTimeout;
    m_maxAnswerBytes = kDefaultMaxAnswerBytes;
}

QNetworkAccessManager *ApiClient::network()
{
    // Owned by the application object so that it goes away with the event loop it
    // belongs to, not in static destruction after it.
    if (!m_network)
        m_network = new QNetworkAccessManager(QCoreApplication::instance());
    return m_network;
}

bool ApiClient::isAllowedUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && isLoopbackHost(url.host());
}

bool ApiClient::acceptServiceUrl(const QString &baseUrl)
{
    const QUrl url(baseUrl);
    if (isAllowedUrl(url))
        return true;
    qWarning().noquote() << QStringLiteral("[MAIN] Refusing insecure service URL \"%1\": the club service "
                                           "must be reached over https; plain http is accepted only for a "
                                           "service on this machine (localhost, 127.0.0.0/8, ::1)")
                                .arg(url.toDisplayString(QUrl::RemoveUserInfo));
    return false;
}

QUrl ApiClient::uri(const QString &endpoint) const
{
    if (endpoint.startsWith(QLatin1String("http")))
        return QUrl(endpoint);
    return QUrl(AppConfig::current().serviceBaseUrl + endpoint);
}

QCoro::Task<QVariantMap> ApiClient::get(QString endpoint)
{
    co_return co_await send("GET", std::move(endpoint), std::nullopt);
}

QCoro::Task<QVariantMap> ApiClient::post(QString endpoint, JsonBody body)
{
    co_return co_await send("POST", std::move(endpoint), body.toJson());
}

QCoro::Task<QVariantMap> ApiClient::post(QString endpoint, JsonBody body, QString idempotencyKey)
{
    co_return co_await send("POST", std::move(endpoint), body.toJson(), std::move(idempotencyKey));
}

QCoro::Task<QVariantMap> ApiClient::put(QString endpoint, JsonBody body)
{
    co_return co_await send("PUT", std::move(endpoint), body.toJson());
}

QCoro::Task<QVariantMap> ApiClient::deleteResource(QString endpoint)
{
    co_return co_await send("DELETE", std::move(endpoint), std::nullopt);
}

QCoro::Task<QVariantMap> ApiClient::send(QByteArray verb, QString endpoint, std::optional<QByteArray> body,
                                         QString idempotencyKey)
{
    HttpCall call;
    call.verb = verb;
    call.url = uri(endpoint);
    // Read for every request, so a login or logout counts from the next one on.
    const QString token = SessionManager::instance().token();
    call.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
    if (!token.isEmpty())
        call.headers.append({"Authorization", "Bearer " + token.toUtf8()});
    if (!idempotencyKey.isEmpty())
        call.headers.append({idempotency::kHeader, idempotencyKey.toUtf8()});
    if (body)
        call.body = *body;
    call.limit = m_timeout;

    const QString what = describe(verb, call.url);
    const HttpAnswer answer = co_await exchange(std::move(call));
    switch (answer.failure) {
    case HttpAnswer::Failure::None:
        break;
    case HttpAnswer::Failure::Insecure:
        throw ApiException(ApiException::insecureAddressText());
    case HttpAnswer::Failure::Socket:
        qWarning().noquote() << QStringLiteral("SOCKET ERROR: ") + what + QStringLiteral(": ") + answer.error;
        throw ApiException(ApiException::noConnectionText());
    case HttpAnswer::Failure::Timeout:
        qWarning().noquote() << QStringLiteral("TIMEOUT ERROR: ") + what + QStringLiteral(": ") + answer.error;
        throw ApiException(ApiException::timedOutText());
    case HttpAnswer::Failure::TooLarge:
    case HttpAnswer::Failure::Other:
        throw ApiException::unknown(what + QStringLiteral(": ") + answer.error);
    }
    co_return co_await parse(answer.status, answer.body, token, what);
}

QCoro::Task<QVariantMap> ApiClient::parse(int status, QByteArray body, QString sentToken, QString what)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        const QString reason = error.error != QJsonParseError::NoError
                                   ? error.errorString() + QStringLiteral(" at offset ") + QString::number(error.offset)
                                   : QStringLiteral("not an object");
        throw ApiException::unknown(
            QStringLiteral("%1: answer with status %2 is not a JSON object (%3)").arg(what).arg(status).arg(reason));
    }
    const QJsonObject object = document.object();

    if (status >= 200 && status <= 299)
        co_return object.toVariantMap();

    SessionManager &session = SessionManager::instance();
    // Signed in, but the token could not be read back from the secret store at
    // start (the store was locked or missing): no request can succeed until the
    // staff sign in again, so the service's 401 ends that session as well.
    const bool tokenLost = sentToken.isEmpty() && session.token().isEmpty() && session.isLoggedIn();
    if (status == 401 && (!sentToken.isEmpty() || tokenLost)) {
        // Several requests may come back 401 together: each one ends the session
        // and tells the root. But a sign-in made while this request was under way
        // holds a new token that this answer says nothing about; leave it alone.
        const QString current = session.token();
        if (current.isEmpty() || current == sentToken) {
            co_await session.clearSession();
            const std::function<void()> hook = AppHooks::onSessionExpired();
            if (hook)
                hook();
        }
        throw ApiException(ApiException::sessionExpiredText(), status);
    }

    if (auto message = textField(object, QStringLiteral("message")))
        throw ApiException(*message, status).withAnswer(object.toVariantMap());
    if (auto message = textField(object, QStringLiteral("error")))
        throw ApiException(*message, status);
    throw ApiException(ApiException::serverErrorText(), status);
}

QCoro::Task<HttpAnswer> ApiClient::exchange(HttpCall call)
{
    HttpAnswer answer;
    std::unique_ptr<QHttpMultiPart> multipart(call.multipart);
    if (!isAllowedUrl(call.url)) {
        answer.failure = HttpAnswer::Failure::Insecure;
        answer.error = QStringLiteral("Refusing insecure service URL \"%1\": https is required unless "
                                      "the service runs on this machine")
                           .arg(call.url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery));
        qWarning().noquote() << QStringLiteral("[NETWORK] ") + answer.error;
        co_return answer;
    }

    QNetworkRequest request(call.url);
    for (const auto &header : std::as_const(call.headers))
        request.setRawHeader(header.first, header.second);
    // Redirects are not followed: the service has no use for them, the token must
    // not follow one to another host, and a redirect must not lead round the
    // transport rule. A 3xx answer is read like any other status that is not 2xx.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);

    QNetworkAccessManager *manager = network();
    QNetworkReply *raw = nullptr;
    if (multipart) {
        raw = manager->sendCustomRequest(request, call.verb, multipart.get());
        multipart.release()->setParent(raw);
    } else if (call.verb == "GET") {
        raw = manager->get(request);
    } else if (call.verb == "DELETE") {
        raw = manager->deleteResource(request);
    } else {
        raw = manager->sendCustomRequest(request, call.verb, call.body);
    }
    // The reply belongs to the connection manager, which goes away with the
    // application object; never touch it after that.
    const QPointer<QNetworkReply> reply(raw);
    const auto cleanup = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });
    const auto watch = std::make_shared<ReplyWatch>();

    // Each handler records what it saw before it aborts: abort() finishes the
    // reply at once, and that may resume this coroutine before the handler returns.
    if (call.limit) {
        auto *timer = new QTimer(raw);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, raw, [watch, raw] {
            watch->timedOut = true;
            raw->abort();
        });
        timer->start(*call.limit);
    }
    const qint64 maxBytes = m_maxAnswerBytes;
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [watch, raw, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes) {
            watch->tooLarge = true;
            raw->abort();
        }
    });
    // Certificate errors are reported and the handshake fails; nothing here may
    // ever call ignoreSslErrors().

    co_await raw;

    if (!reply) {
        answer.failure = HttpAnswer::Failure::Other;
        answer.error = QStringLiteral("request cancelled while the program closes");
        co_return answer;
    }
    const QNetworkReply::NetworkError error = raw->error();
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (watch->timedOut) {
        answer.failure = HttpAnswer::Failure::Timeout;
        answer.error = QStringLiteral("no answer within %1 ms").arg(call.limit->count());
    } else if (watch->tooLarge) {
        answer.failure = HttpAnswer::Failure::TooLarge;
        answer.error = QStringLiteral("answer larger than %1 bytes refused").arg(maxBytes);
    } else if (error == QNetworkReply::TimeoutError) {
        answer.failure = HttpAnswer::Failure::Timeout;
        answer.error = raw->errorString();
    } else if (isSocketError(error)) {
        answer.failure = HttpAnswer::Failure::Socket;
        answer.error = raw->errorString();
    } else if (isTransportError(error) || !status.isValid()) {
        answer.failure = HttpAnswer::Failure::Other;
        answer.error = raw->errorString();
    } else {
        answer.status = status.toInt();
        answer.body = raw->readAll();
        if (answer.body.size() > maxBytes) {
            answer.failure = HttpAnswer::Failure::TooLarge;
            answer.error = QStringLiteral("answer larger than %1 bytes refused").arg(maxBytes);
            answer.body.clear();
        }
    }
    co_return answer;
}
