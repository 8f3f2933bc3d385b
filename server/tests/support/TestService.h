#pragma once

#include "ClubService.h"
#include "ServiceConfig.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

struct ApiResult
{
    int status = 0; // HTTP status, 0 when no answer came
    QByteArray body;
    QByteArray contentType;
    QJsonObject json; // the body when it is a JSON object
    bool isJson = false;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return {};
    }
    QString message() const { return json.value(QStringLiteral("message")).toString(); }
};

// A club service on a free loopback port with its own temporary folder and a clock the test
// can move, driven over real HTTP with QNetworkAccessManager.
class TestService
{
public:
    // Hashing at libsodium's minimum cost unless `realHashing`.
    explicit TestService(ServiceConfig config = {}, bool realHashing = false);
    ~TestService();

    ClubService &service() { return *m_service; }
    QString baseUrl() const { return m_service->baseUrl(); }
    QString dataDir() const { return m_dir.path(); }
    bool isRunning() const { return m_service && m_service->port() != 0; }

    // Whether these tests run on PostgreSQL (TAVREL_TEST_STORAGE=postgresql): every
    // TestService then gets a new database on a throw-away server of the test process.
    static bool onPostgres();

    void advanceClock(qint64 seconds) { m_offsetSecs += seconds; }
    // From now on the service's clock moves only with advanceClock.
    void freezeClock() { m_frozenMs = QDateTime::currentMSecsSinceEpoch(); }

    // Creates a club account directly in the store; answers its id.
    qint64 createClub(const QString &email, const QString &password = QStringLiteral("secret123456"),
                      const QString &clubName = QStringLiteral("Green Baize"));
    // Signs in over HTTP; answers the token (empty on failure).
    QByteArray login(const QString &email, const QString &password = QStringLiteral("secret123456"));

    ApiResult call(const QByteArray &method, const QString &path, const QJsonObject &body = {},
                   const QByteArray &token = {});
    ApiResult raw(const QByteArray &method, const QString &path, const QByteArray &body, const QByteArray &contentType,
                  const QByteArray &token = {}, const QList<QPair<QByteArray, QByteArray>> &headers = {});
    // Sends without waiting; the caller waits for the reply's finished() and reads it with result().
    // Through `nam` when given (a connection pool of its own), else the service's own client.
    QNetworkReply *send(const QByteArray &method, const QString &path, const QJsonObject &body = {},
                        const QByteArray &token = {}, const QList<QPair<QByteArray, QByteArray>> &headers = {},
                        QNetworkAccessManager *nam = nullptr);
    // The same with an "Idempotency-Key" header (none when the key is empty).
    QNetworkReply *send(const QByteArray &method, const QString &path, const QJsonObject &body, const QByteArray &token,
                        const QByteArray &idempotencyKey);
    static ApiResult result(QNetworkReply *reply);
    // A multipart form like the program's club update: text fields and an optional "logo" file.
    ApiResult multipart(const QString &path, const QList<QPair<QString, QString>> &fields, const QByteArray &logo,
                        const QByteArray &token);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ClubService> m_service;
    std::unique_ptr<QNetworkAccessManager> m_nam;
    // Read by the service's threads while the test moves them.
    std::atomic<qint64> m_offsetSecs = 0;
    std::atomic<qint64> m_frozenMs = -1;
};

// Smallest valid images of each kind the service accepts.
QByteArray tinyPng();
