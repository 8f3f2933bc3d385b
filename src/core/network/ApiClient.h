#pragma once

#include "core/network/HttpAnswer.h"
#include "core/network/HttpCall.h"
#include "core/network/JsonBody.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <chrono>

class QNetworkAccessManager;
class QUrl;

// The one HTTP client of the club service. Every request gets the JSON headers and
// the session's current token, is limited in time, and ends either in the decoded
// answer object or in an ApiException whose message can be shown as it is.
//
// Transport rule: https to any host; plain http only to this machine (localhost,
// 127.0.0.0/8, ::1), where the reference service runs. Certificate errors are never
// ignored, and redirects are not followed (a 3xx is read as a failed answer).
class ApiClient
{
public:
    static ApiClient &instance();

    // An endpoint that starts with "http" is used unchanged; any other is appended
    // to the configured service base URL.
    QCoro::Task<QVariantMap> get(QString endpoint);
    QCoro::Task<QVariantMap> post(QString endpoint, JsonBody body);
    // A create that may be sent again: the key goes in the "Idempotency-Key"
    // header, so the service answers a repeat with the record it already made.
    QCoro::Task<QVariantMap> post(QString endpoint, JsonBody body, QString idempotencyKey);
    QCoro::Task<QVariantMap> put(QString endpoint, JsonBody body);
    QCoro::Task<QVariantMap> deleteResource(QString endpoint);

    // https anywhere; http only when the host is loopback. Anything else is refused.
    static bool isAllowedUrl(const QUrl &url);
    // For start-up: true when the service base URL may be used; otherwise writes
    // "[MAIN] Refusing insecure service URL …" and returns false.
    static bool acceptServiceUrl(const QString &baseUrl);

    // Sends one request over the shared connection manager and hands back what
    // came back, without interpreting status or body. Used by the requests that
    // read answers their own way (club settings, update check). Enforces the
    // transport rule and the answer size bound; the time limit is the call's.
    QCoro::Task<HttpAnswer> exchange(HttpCall call);

    // Time limit of the requests above (15 s); tests use a short one.
    void setTimeout(std::chrono::milliseconds limit) { m_timeout = limit; }
    std::chrono::milliseconds timeout() const { return m_timeout; }
    // Largest answer body accepted (50 MB); anything bigger is cut off and fails.
    void setMaxAnswerBytes(qint64 bytes) { m_maxAnswerBytes = bytes; }
    qint64 maxAnswerBytes() const { return m_maxAnswerBytes; }
    // Back to the defaults above.
    void resetSettingsForTesting();

    static constexpr std::chrono::milliseconds kDefaultTimeout{15000};
    static constexpr qint64 kDefaultMaxAnswerBytes = 50LL * 1024 * 1024;

    ApiClient(const ApiClient &) = delete;
    ApiClient &operator=(const ApiClient &) = delete;

private:
    ApiClient() = default;

    QUrl uri(const QString &endpoint) const;
    QNetworkAccessManager *network();
    QCoro::Task<QVariantMap> send(QByteArray verb, QString endpoint, std::optional<QByteArray> body,
                                  QString idempotencyKey = {});
    QCoro::Task<QVariantMap> parse(int status, QByteArray body, QString sentToken, QString what);

    QPointer<QNetworkAccessManager> m_network;
    std::chrono::milliseconds m_timeout = kDefaultTimeout;
    qint64 m_maxAnswerBytes = kDefaultMaxAnswerBytes;
};
