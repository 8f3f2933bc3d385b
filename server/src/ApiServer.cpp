#include "ApiServer.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QTcpSocket>

Q_LOGGING_CATEGORY(lcHttp, "tavrel.http")

namespace {

const char *const kReceivedProperty = "tavrelReceived";
const char *const kRejectedProperty = "tavrelRejected";

// Content-Length of the request head at the start of the buffer, -1 when not (yet) known.
qint64 announcedLength(const QByteArray &head)
{
    const qsizetype end = head.indexOf("\r\n\r\n");
    const QByteArray headers = (end < 0 ? head : head.left(end + 2)).toLower();
    const qsizetype at = headers.indexOf("\r\ncontent-length:");
    if (at < 0)
        return -1;
    const qsizetype lineEnd = headers.indexOf("\r\n", at + 2);
    if (lineEnd < 0)
        return -1;
    bool ok = false;
    const qint64 n = headers.mid(at + 17, lineEnd - at - 17).trimmed().toLongLong(&ok);
    return ok ? n : -1;
}

void refuse(QTcpSocket *socket)
{
    socket->setProperty(kRejectedProperty, true);
    const QByteArray body = R"({"status":false,"message":"The request is too large."})";
    socket->write("HTTP/1.1 413 Payload Too Large\r\nContent-Type: application/json\r\nConnection: close\r\n"
                  "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    socket->readAll();
    socket->disconnectFromHost();
}

} // namespace

void GuardedTcpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        socket->deleteLater();
        return;
    }
    const qint64 limit = m_maxRequestBytes;
    // Connected before the HTTP layer's own handler, so it sees new data first.
    connect(socket, &QTcpSocket::readyRead, socket, [socket, limit] {
        if (socket->property(kRejectedProperty).toBool()) {
            socket->readAll();
            return;
        }
        const qint64 received = socket->property(kReceivedProperty).toLongLong() + socket->bytesAvailable();
        socket->setProperty(kReceivedProperty, received);
        if (received > limit || announcedLength(socket->peek(16 * 1024)) > limit)
            refuse(socket);
    });
    // An answer ends the request; the next one on this connection starts a fresh count.
    connect(socket, &QTcpSocket::bytesWritten, socket, [socket] { socket->setProperty(kReceivedProperty, 0); });
    addPendingConnection(socket);
}

quint16 ApiServer::listenGuarded(const QHostAddress &address, quint16 port, qint64 maxRequestBytes, QString *error)
{
    // Room for the request line and headers on top of the largest body.
    auto *tcp = new GuardedTcpServer(maxRequestBytes + 64 * 1024, this);
    if (!tcp->listen(address, port)) {
        if (error)
            *error = tcp->errorString();
        delete tcp;
        return 0;
    }
    bind(tcp);
    return tcp->serverPort();
}

bool ApiServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    if (socket->property(kRejectedProperty).toBool())
        return true;
    Request r;
    switch (request.method()) {
    case QHttpServerRequest::Method::Get: r.method = QStringLiteral("GET"); break;
    case QHttpServerRequest::Method::Post: r.method = QStringLiteral("POST"); break;
    case QHttpServerRequest::Method::Put: r.method = QStringLiteral("PUT"); break;
    case QHttpServerRequest::Method::Delete: r.method = QStringLiteral("DELETE"); break;
    case QHttpServerRequest::Method::Patch: r.method = QStringLiteral("PATCH"); break;
    case QHttpServerRequest::Method::Head: r.method = QStringLiteral("HEAD"); break;
    case QHttpServerRequest::Method::Options: r.method = QStringLiteral("OPTIONS"); break;
    default: r.method = QStringLiteral("OTHER"); break;
    }
    r.path = request.url().path();
    while (r.path.size() > 1 && r.path.endsWith(QLatin1Char('/')))
        r.path.chop(1);
    r.query = request.query();
    for (const auto &header : request.headers())
        r.headers.insert(header.first.toLower(), header.second);
    r.body = request.body();

    const Reply reply = m_dispatch(r);
    // Path only: a query may carry a reset token, and bodies carry passwords.
    qCInfo(lcHttp).noquote() << r.method << r.path << reply.status;
    QHttpServerResponse response(reply.contentType, reply.body,
                                 static_cast<QHttpServerResponse::StatusCode>(reply.status));
    for (const auto &header : reply.headers)
        response.addHeader(header.first, header.second);
    response.write(makeResponder(request, socket));
    return true;
}

void ApiServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    const Reply reply = http::error(404, QStringLiteral("Not found."));
    QHttpServerResponse(reply.contentType, reply.body, QHttpServerResponse::StatusCode::NotFound)
        .write(makeResponder(request, socket));
}
