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

#include <memory>

class QNetworkAccessManager;

struct ApiResult
{
    int status = 0;            // HTTP status, 0 when no answer came
    QByteArray body;
    QByteArray contentType;
    QJsonObject json;          // the body when it is a JSON object
    bool isJson = false;
    QString message() const { return json.value(QStringLiteral("message")).toString(); }
};

// A club service on a free loopback port with its own temporary folder and a clock the test
// can move, driven over real HTTP with QNetworkAccessManager.
class TestService
{
public:
    explicit TestService(ServiceConfig config = {});
    ~TestService();

    ClubService &service() { return *m_service; }
    QString baseUrl() const { return m_service->baseUrl(); }
    QString dataDir() const { return m_dir.path(); }
    bool isRunning() const { return m_service && m_service->port() != 0; }

    void advanceClock(qint64 seconds) { m_offsetSecs += seconds; }

    // Creates a club account directly in the store; answers its id.
    qint64 createClub(const QString &email, const QString &password = QStringLiteral("secret123"),
                      const QString &clubName = QStringLiteral("Green Baize"));
    // Signs in over HTTP; answers the token (empty on failure).
    QByteArray login(const QString &email, const QString &password = QStringLiteral("secret123"));

    ApiResult call(const QByteArray &method, const QString &path, const QJsonObject &body = {},
                   const QByteArray &token = {});
    ApiResult raw(const QByteArray &method, const QString &path, const QByteArray &body,
                  const QByteArray &contentType, const QByteArray &token = {},
                  const QList<QPair<QByteArray, QByteArray>> &headers = {});
    // A multipart form like the program's club update: text fields and an optional "logo" file.
    ApiResult multipart(const QString &path, const QList<QPair<QString, QString>> &fields,
                        const QByteArray &logo, const QByteArray &token);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<ClubService> m_service;
    std::unique_ptr<QNetworkAccessManager> m_nam;
    qint64 m_offsetSecs = 0;
};

// Smallest valid images of each kind the service accepts.
QByteArray tinyPng();
