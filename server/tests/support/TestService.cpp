/*
 * Runs a real ClubService inside the test process and talks to it as a client would. The
 * constructor points the configuration at loopback, a temporary folder and, when asked, a new
 * PostgreSQL database, and installs the movable clock before the service opens and listens.
 * Blocking requests pass from call() through raw() and wait() to result(), while send() hands back
 * the reply at once so that a test can have several under way. result() also schedules the reply's
 * deletion, so a reply is read through it once and not kept.
 */
#include "TestService.h"

#include "AccountStore.h"
#include "PgCluster.h"

#include <QBuffer>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

TestService::TestService(ServiceConfig config, bool realHashing)
    : m_nam(std::make_unique<QNetworkAccessManager>())
{
    // One line per request would bury a failing test's own output.
    QLoggingCategory::setFilterRules(QStringLiteral("tavrel.http.info=false"));
    // These settings replace whatever the caller put into `config`. Port 0 lets the system choose,
    // so services running side by side do not collide.
    config.host = QStringLiteral("127.0.0.1");
    config.port = 0;
    config.dataDir = m_dir.path();
    config.lightPasswordHashing = !realHashing;
    // A database path given by the caller wins, even in a PostgreSQL run.
    if (onPostgres() && config.dbPath.isEmpty()) {
        QString why;
        PgCluster *cluster = PgCluster::shared(&why);
        // Stops the whole run: carrying on with another storage would report results for
        // PostgreSQL that were not obtained on it.
        if (!cluster)
            qFatal("these tests were asked to run on PostgreSQL, which did not start: %s", qPrintable(why));
        config.dbPath = cluster->socketUrl(cluster->createDatabase());
    }
    m_service = std::make_unique<ClubService>(config);
    // The offset is added to the frozen time as well as to the real one, so advanceClock(10) on a
    // clock frozen at 12:00:00 gives 12:00:10. -1 means not frozen. The value is read once, so the
    // one tested is the one used.
    m_service->setClock([this] {
        const qint64 frozen = m_frozenMs;
        return (frozen >= 0 ? QDateTime::fromMSecsSinceEpoch(frozen, Qt::UTC) : QDateTime::currentDateTimeUtc())
            .addSecs(m_offsetSecs);
    });
    QString error;
    // A constructor has no result to give, so the failure is logged here and tests ask
    // isRunning().
    if (!m_service->open(&error) || m_service->listen(&error) == 0)
        qWarning() << "test service did not start:" << error;
}

TestService::~TestService() = default;

bool TestService::onPostgres()
{
    return qEnvironmentVariable("TAVREL_TEST_STORAGE") == QLatin1String("postgresql");
}

qint64 TestService::createClub(const QString &email, const QString &password, const QString &clubName)
{
    // The user name and phone number are fixed here; userDataShape() expects exactly these back.
    return m_service->accounts().create(
        {email, clubName, QStringLiteral("owner"), QStringLiteral("+92 300 0000000"), password});
}

QByteArray TestService::login(const QString &email, const QString &password)
{
    const ApiResult r = call("POST", QStringLiteral("/api/login"),
                             {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}});
    return r.json.value(QStringLiteral("token")).toString().toLatin1();
}

ApiResult TestService::call(const QByteArray &method, const QString &path, const QJsonObject &body,
                            const QByteArray &token)
{
    // A GET or DELETE without fields gets a null body, which raw() sends as no body at all; a POST
    // without fields still sends "{}".
    const QByteArray bytes = (method == "GET" || method == "DELETE") && body.isEmpty()
                                 ? QByteArray()
                                 : QJsonDocument(body).toJson(QJsonDocument::Compact);
    return raw(method, path, bytes, "application/json", token);
}

namespace {

// Blocks in a local event loop until the reply finishes or 30 seconds pass. A reply that is
// already finished emits no second signal, so it skips the loop instead of sitting out the timer.
// When no headers came in time, the result has status 0.
ApiResult wait(QNetworkReply *reply)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    return TestService::result(reply);
}

} // namespace

ApiResult TestService::result(QNetworkReply *reply)
{
    ApiResult r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.body = reply->readAll();
    r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // Text that is no JSON, and a JSON array too, leaves isJson false and json empty; the raw
    // bytes stay in `body` either way.
    const QJsonDocument doc = QJsonDocument::fromJson(r.body);
    r.isJson = doc.isObject();
    r.json = doc.object();
    r.headers = reply->rawHeaderPairs();
    reply->deleteLater();
    return r;
}

QNetworkReply *TestService::send(const QByteArray &method, const QString &path, const QJsonObject &body,
                                 const QByteArray &token, const QList<QPair<QByteArray, QByteArray>> &headers,
                                 QNetworkAccessManager *nam)
{
    QNetworkRequest request(QUrl(baseUrl() + path));
    request.setRawHeader("Accept", "application/json");
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    for (const auto &h : headers)
        request.setRawHeader(h.first, h.second);
    // A GET drops the given body; other methods send it as JSON, "{}" when it is empty.
    if (nam)
        return method == "GET"
                   ? nam->get(request)
                   : nam->sendCustomRequest(request, method, QJsonDocument(body).toJson(QJsonDocument::Compact));
    return method == "GET"
               ? m_nam->get(request)
               : m_nam->sendCustomRequest(request, method, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

QNetworkReply *TestService::send(const QByteArray &method, const QString &path, const QJsonObject &body,
                                 const QByteArray &token, const QByteArray &idempotencyKey)
{
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!idempotencyKey.isEmpty())
        headers.append({"Idempotency-Key", idempotencyKey});
    return send(method, path, body, token, headers);
}

ApiResult TestService::raw(const QByteArray &method, const QString &path, const QByteArray &body,
                           const QByteArray &contentType, const QByteArray &token,
                           const QList<QPair<QByteArray, QByteArray>> &headers)
{
    QNetworkRequest request(QUrl(baseUrl() + path));
    request.setRawHeader("Accept", "application/json");
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    for (const auto &h : headers)
        request.setRawHeader(h.first, h.second);
    // The test is for null, not empty: a GET given an empty but non-null body still goes out with
    // one.
    QNetworkReply *reply = body.isNull() && (method == "GET" || method == "DELETE")
                               ? m_nam->sendCustomRequest(request, method)
                               : m_nam->sendCustomRequest(request, method, body);
    return wait(reply);
}

ApiResult TestService::multipart(const QString &path, const QList<QPair<QString, QString>> &fields,
                                 const QByteArray &logo, const QByteArray &token)
{
    auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &field : fields) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"%1\"").arg(field.first));
        part.setBody(field.second.toUtf8());
        form->append(part);
    }
    // A null logo leaves the file part out; an empty, non-null one would be sent as an empty file.
    if (!logo.isNull()) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QStringLiteral("form-data; name=\"logo\"; filename=\"club logo.png\""));
        // The type says nothing about the image, and the file name above is the same for each
        // upload, so neither tells the service the true kind.
        part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));
        part.setBody(logo);
        form->append(part);
    }
    QNetworkRequest request(QUrl(baseUrl() + path));
    request.setRawHeader("Accept", "application/json");
    request.setRawHeader("Authorization", "Bearer " + token);
    QNetworkReply *reply = m_nam->post(request, form);
    // The form is read while the request is being sent, so it has to live as long as the reply; as
    // its child it is deleted together with it.
    form->setParent(reply);
    return wait(reply);
}

QByteArray tinyPng()
{
    // 1x1 transparent PNG.
    return QByteArray::fromBase64(
        "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=");
}
