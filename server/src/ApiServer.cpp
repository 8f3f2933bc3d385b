#include "ApiServer.h"

#include <QDateTime>
#include <QLocale>
#include <QLoggingCategory>
#include <QSemaphore>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <utility>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcHttp, "tavrel.http")

namespace {

constexpr qsizetype kMaxHead = 16 * 1024;
// Unsent output a connection may keep before it stops answering and waits for the client.
constexpr qint64 kMaxUnsent = 64 * 1024;
// What Qt reads ahead from a socket that is not being read: the rest waits in the kernel,
// which tells a client that sends without reading to slow down.
constexpr qint64 kReadAhead = 64 * 1024;
constexpr int kMaxHeaders = 100;

QByteArray reason(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 422:
        return "Unprocessable Entity";
    case 426:
        return "Upgrade Required";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Status";
    }
}

bool isTokenChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

// A log line is one line: whatever a client put in its path is shown, never obeyed.
QString escapeForLog(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u <= 0x9f) || c.isSurrogate() || u == 0x2028 || u == 0x2029)
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        else if (u == '\\')
            out += QStringLiteral("\\\\");
        else
            out += c;
    }
    return out;
}

QString clientOf(const QHostAddress &address)
{
    bool mapped = false;
    const quint32 v4 = address.toIPv4Address(&mapped);
    return mapped ? QHostAddress(v4).toString() : address.toString();
}

void closeDescriptor(qintptr fd)
{
#ifdef Q_OS_WIN
    ::closesocket(SOCKET(fd));
#else
    ::close(int(fd));
#endif
}

// A connection accepted but not yet taken up by its worker: closed should the worker
// stop first.
struct Descriptor
{
    explicit Descriptor(qintptr fd)
        : fd(fd)
    {}
    ~Descriptor()
    {
        if (fd >= 0)
            closeDescriptor(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    qintptr fd;
};

} // namespace

// ---- ApiWorker ----

// One thread that answers the connections handed to it, each on its own, with its own
// event loop (and, through the dispatcher, its own database connection).
class ApiWorker : public QThread
{
public:
    explicit ApiWorker(ApiServer *server)
        : m_server(server)
    {}

    // Starts the thread and waits until it can take connections.
    void begin()
    {
        start();
        m_ready.acquire();
    }
    // From the accepting thread: the worker makes the socket on its own thread.
    void take(qintptr descriptor)
    {
        ++load;
        auto handed = std::make_shared<Descriptor>(descriptor);
        QMetaObject::invokeMethod(
            m_home, [this, handed] { adopt(handed); }, Qt::QueuedConnection);
    }
    void connectionEnded() { --load; }

    // Connections handed to this worker and not yet ended.
    std::atomic<int> load = 0;

protected:
    void run() override
    {
        {
            QObject home;
            m_home = &home;
            m_ready.release();
            exec();
            // Its connections go with it, on this thread.
        }
        m_home = nullptr;
        if (m_server->m_threadEnd)
            m_server->m_threadEnd();
    }

private:
    void adopt(const std::shared_ptr<Descriptor> &handed)
    {
        const qintptr fd = handed->fd;
        handed->fd = -1; // adopt() closes it should it not become a connection
        if (!m_server->adopt(fd, this, m_home))
            connectionEnded();
    }

    ApiServer *m_server;
    QObject *m_home = nullptr;
    QSemaphore m_ready;
};

// ---- HttpConnection ----

HttpConnection::HttpConnection(QTcpSocket *socket, ApiServer *server, ApiWorker *worker, const QString &peer,
                               QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_server(server)
    , m_worker(worker)
    , m_peer(peer)
{
    socket->setParent(this);
    socket->setReadBufferSize(kReadAhead);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpConnection::onTimeout);
    connect(socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(socket, &QTcpSocket::bytesWritten, this, &HttpConnection::onBytesWritten);
    connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    connect(socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            deleteLater();
    });
    arm(server->m_config.idleTimeoutMs);
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
}

HttpConnection::~HttpConnection()
{
    m_server->closed(m_peer);
    if (m_worker)
        m_worker->connectionEnded();
}

void HttpConnection::arm(int ms)
{
    if (ms > 0)
        m_timer.start(ms);
    else
        m_timer.stop();
}

void HttpConnection::onReadyRead()
{
    if (!m_socket)
        return;
    if (m_state == State::Closing) {
        m_socket->readAll();
        return;
    }
    // While an answer is made or waits to be taken, what the client sends on stays where it is.
    if (m_state == State::Busy || m_state == State::Draining)
        return;
    if ((m_state == State::Idle || m_peeking) && m_in.isEmpty() && m_peekedHead == 0
        && !m_server->m_upgradePath.isEmpty() && peekUpgrade())
        return;
    m_in += m_socket->readAll();
    // While an answer is being made a client may send on; it may not make us hold any amount.
    if (m_in.size() > kMaxHead + m_server->m_maxBody + 64 * 1024) {
        fail(413, QStringLiteral("The request is too large."));
        return;
    }
    process();
}

bool HttpConnection::peekUpgrade()
{
    const QByteArray line = "GET " + m_server->m_upgradePath;
    const QByteArray seen = m_socket->peek(kMaxHead + 4);
    const qsizetype n = std::min(seen.size(), line.size());
    // The path must end there: "/api/live" is not "/api/lively".
    const bool other = seen.left(n) != line.left(n)
                       || (seen.size() > line.size() && seen.at(line.size()) != ' ' && seen.at(line.size()) != '?');
    const qsizetype end = other ? -1 : seen.indexOf("\r\n\r\n");
    if (other || (end < 0 && seen.size() > kMaxHead)) {
        // Read as any other request (and one too large refused as such); the head's time runs on.
        m_peeking = false;
        return false;
    }
    if (end < 0) {
        // The head is being read: its time limit holds as for any other.
        if (!m_peeking) {
            m_peeking = true;
            m_state = State::Head;
            m_started.start();
            arm(m_server->m_config.headerTimeoutMs);
        }
        return true;
    }
    m_peeking = false;
    m_peekedHead = end + 4;
    m_in = seen.left(m_peekedHead);
    process();
    if (m_state == State::Body && m_peekedHead > 0) {
        // A body would have to be read past the head that must stay unread.
        m_socket->read(std::exchange(m_peekedHead, 0));
        fail(400, QStringLiteral("The request is malformed."));
    }
    return true;
}

void HttpConnection::handOver(std::function<void(QTcpSocket *)> takeOver)
{
    qCInfo(lcHttp).noquote() << QStringLiteral("%1 %2 account=%3 %4 %5 101 %6ms")
                                    .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                                         escapeForLog(m_request.clientAddress))
                                    .arg(m_request.accountId)
                                    .arg(escapeForLog(m_request.method), escapeForLog(m_request.path))
                                    .arg(m_started.isValid() ? m_started.elapsed() : 0);
    m_state = State::Closing;
    m_timer.stop();
    QTcpSocket *socket = std::exchange(m_socket, nullptr);
    socket->disconnect(this);
    socket->setParent(nullptr);
    takeOver(socket);
    deleteLater();
}

void HttpConnection::process()
{
    while (m_state == State::Idle || m_state == State::Head || m_state == State::Body) {
        if (m_state == State::Idle) {
            // Empty lines between requests are allowed.
            qsizetype skip = 0;
            while (skip < m_in.size() && (m_in.at(skip) == '\r' || m_in.at(skip) == '\n'))
                ++skip;
            m_in.remove(0, skip);
            if (m_in.isEmpty())
                return;
            m_state = State::Head;
            m_started.start();
            arm(m_server->m_config.headerTimeoutMs);
        }
        if (m_state == State::Head) {
            if (!readHead())
                return;
        }
        if (m_state == State::Body) {
            if (m_in.size() < m_bodyLength) {
                if (m_expectContinue && !m_continueSent) {
                    m_continueSent = true;
                    m_socket->write("HTTP/1.1 100 Continue\r\n\r\n");
                }
                return;
            }
            m_request.body = m_in.left(m_bodyLength);
            m_in.remove(0, m_bodyLength);
            dispatch();
        }
    }
}

bool HttpConnection::readHead()
{
    const qsizetype end = m_in.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_in.size() > kMaxHead)
            fail(431, QStringLiteral("The request head is too large."));
        else if (m_in.contains("\n\n"))
            fail(400, QStringLiteral("The request is malformed."));
        return false;
    }
    if (end > kMaxHead) {
        fail(431, QStringLiteral("The request head is too large."));
        return false;
    }
    // Every line keeps its CR; the split leaves an empty piece after the last LF.
    QList<QByteArray> lines = m_in.left(end + 2).split('\n');
    lines.removeLast();
    m_in.remove(0, end + 4);
    m_request = Request();
    m_request.clientAddress = m_peer;
    m_keepAlive = true;
    m_continueSent = false;
    m_expectContinue = false;
    const auto malformed = [this] {
        fail(400, QStringLiteral("The request is malformed."));
        return false;
    };

    // Request line: METHOD SP target SP HTTP/1.x
    QByteArray requestLine = lines.first();
    if (!requestLine.endsWith('\r'))
        return malformed();
    requestLine.chop(1);
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[0].size() > 16 || parts[1].isEmpty())
        return malformed();
    for (const char c : parts[0])
        if (c < 'A' || c > 'Z')
            return malformed();
    const QByteArray &version = parts[2];
    if (version == "HTTP/1.0") {
        m_keepAlive = false;
    } else if (version != "HTTP/1.1") {
        if (version.startsWith("HTTP/") && version.size() == 8 && version.at(6) == '.')
            fail(505, QStringLiteral("Only HTTP/1.1 and HTTP/1.0 are spoken here."));
        else
            malformed();
        return false;
    }
    const QByteArray &target = parts[1];
    if (!target.startsWith('/'))
        return malformed();
    for (const char c : target)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f)
            return malformed();
    const QUrl url = QUrl::fromEncoded(target, QUrl::StrictMode);
    if (!url.isValid())
        return malformed();

    // Header fields: name ":" OWS value OWS, no line folding.
    if (lines.size() - 1 > kMaxHeaders) {
        fail(431, QStringLiteral("The request has too many header fields."));
        return false;
    }
    std::optional<qint64> contentLength;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        if (!line.endsWith('\r'))
            return malformed();
        line.chop(1);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return malformed();
        const QByteArray name = line.left(colon).toLower();
        for (const char c : name)
            if (!isTokenChar(c))
                return malformed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        for (const char c : value)
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f)
                return malformed();
        if (name == "content-length") {
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            if (!ok || n < 0 || value.isEmpty() || value.startsWith('+') || (contentLength && *contentLength != n))
                return malformed();
            contentLength = n;
        } else if (name == "transfer-encoding") {
            fail(501, QStringLiteral("Send the body with a Content-Length."));
            return false;
        }
        const auto existing = m_request.headers.constFind(name);
        m_request.headers.insert(name, existing == m_request.headers.cend() ? value : *existing + ", " + value);
    }
    if (!m_keepAlive && m_request.header("connection").toLower().contains("keep-alive"))
        m_keepAlive = true;
    for (const QByteArray &option : m_request.header("connection").toLower().split(','))
        if (option.trimmed() == "close")
            m_keepAlive = false;
    if (version == "HTTP/1.1" && !m_request.headers.contains("host"))
        return malformed();

    m_request.method = QString::fromLatin1(parts[0]);
    m_request.path = url.path();
    while (m_request.path.size() > 1 && m_request.path.endsWith(QLatin1Char('/')))
        m_request.path.chop(1);
    m_request.query = QUrlQuery(url);
    if (m_server->isTrustedProxy(m_peer)) {
        const QList<QByteArray> forwarded = m_request.header("x-forwarded-for").split(',');
        const QHostAddress client(QString::fromLatin1(forwarded.last().trimmed()));
        if (!client.isNull())
            m_request.clientAddress = clientOf(client);
    }

    m_bodyLength = contentLength.value_or(0);
    if (m_bodyLength > m_server->m_maxBody) {
        // Refused before a byte of it is read.
        fail(413, QStringLiteral("The request is too large."));
        return false;
    }
    m_expectContinue = m_request.header("expect").toLower() == "100-continue";
    m_state = State::Body;
    arm(m_bodyLength > 0 ? m_server->m_config.bodyTimeoutMs : 0);
    return true;
}

void HttpConnection::dispatch()
{
    m_state = State::Busy;
    arm(0);
    Reply reply;
    try {
        reply = m_server->m_dispatch(m_request);
    } catch (const ApiError &e) {
        reply = http::fromError(e);
    } catch (const std::exception &) {
        reply = http::error(500, QStringLiteral("Server error"));
    }
    finish(std::move(reply));
}

void HttpConnection::finish(Reply reply)
{
    if (reply.deferred) {
        auto deferred = std::move(reply.deferred);
        const QPointer<HttpConnection> self(this);
        deferred([self](Reply later) {
            // The client may have gone while the answer was made.
            if (self)
                self->finish(std::move(later));
        });
        return;
    }
    // Refused meanwhile (the client sent more than any request may hold): nothing more to say.
    if (m_state == State::Closing) {
        if (reply.takeOver)
            reply.takeOver(nullptr);
        return;
    }
    const qsizetype peeked = std::exchange(m_peekedHead, 0);
    if (reply.takeOver) {
        if (peeked > 0) {
            handOver(std::move(reply.takeOver));
            return;
        }
        reply.takeOver(nullptr);
        reply = http::error(400, QStringLiteral("Open the live channel as the first request of a connection."));
    }
    if (peeked > 0)
        m_socket->read(peeked); // the head looked at, now done with
    const qint64 account = reply.accountId > 0 ? reply.accountId : m_request.accountId;
    // Time, client, account, method, path, status, duration: never a token, a query (it may
    // carry a reset link's secret) or a body (passwords, PINs).
    qCInfo(lcHttp).noquote() << QStringLiteral("%1 %2 %3 %4 %5 %6 %7ms")
                                    .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                                         escapeForLog(m_request.clientAddress),
                                         account > 0 ? QStringLiteral("account=%1").arg(account) : QStringLiteral("-"),
                                         escapeForLog(m_request.method), escapeForLog(m_request.path))
                                    .arg(reply.status)
                                    .arg(m_started.isValid() ? m_started.elapsed() : 0);
    compressFor(reply, m_request.header("accept-encoding"));
    write(reply, !m_keepAlive, m_request.method.toLatin1());
    if (!m_keepAlive)
        return;
    m_started.invalidate();
    if (m_socket->bytesToWrite() > kMaxUnsent) {
        // A client that does not take its answer within the idle time is dropped.
        m_state = State::Draining;
        arm(m_server->m_config.idleTimeoutMs);
        return;
    }
    nextRequest();
}

void HttpConnection::nextRequest()
{
    m_state = State::Idle;
    arm(m_server->m_config.idleTimeoutMs);
    // What arrived meanwhile, in our buffer or still in the socket's.
    if (!m_in.isEmpty() || m_socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_state != State::Idle)
                    return;
                if (m_socket->bytesAvailable() > 0)
                    onReadyRead();
                else
                    process();
            },
            Qt::QueuedConnection);
}

void HttpConnection::onBytesWritten()
{
    if (m_state == State::Draining && m_socket->bytesToWrite() <= kMaxUnsent)
        nextRequest();
}

void HttpConnection::write(const Reply &reply, bool close, const QByteArray &method)
{
    m_socket->write(answerBytes(reply, close, method));
    if (close) {
        m_state = State::Closing;
        // The last answer gets the idle time to be taken; then the connection is cut.
        arm(m_server->m_config.idleTimeoutMs);
        m_socket->disconnectFromHost();
    }
}

namespace {

// Whether an Accept-Encoding value takes gzip (named, or "*", without "q=0").
bool acceptsGzip(const QByteArray &acceptEncoding)
{
    for (const QByteArray &item : acceptEncoding.split(',')) {
        const QList<QByteArray> parts = item.split(';');
        const QByteArray coding = parts.first().trimmed().toLower();
        if (coding != "gzip" && coding != "*")
            continue;
        bool refused = false;
        for (const QByteArray &parameter : parts.mid(1)) {
            const QByteArray p = parameter.trimmed().toLower();
            if (p.startsWith("q=") && p.mid(2).toDouble() == 0)
                refused = true;
        }
        return !refused;
    }
    return false;
}

// The body in gzip form, at zlib's fastest level: a page of records shrinks about tenfold for
// a millisecond or two. Empty should zlib fail.
QByteArray gzip(const QByteArray &body)
{
    z_stream zs{};
    if (deflateInit2(&zs, 1, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&zs, uLong(body.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData()));
    zs.avail_in = uInt(body.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int result = deflate(&zs, Z_FINISH);
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return result == Z_STREAM_END ? out : QByteArray();
}

} // namespace

void compressFor(Reply &reply, const QByteArray &acceptEncoding)
{
    if (reply.body.size() < kCompressFrom || !acceptsGzip(acceptEncoding))
        return;
    // Text only: pictures are compressed already.
    if (!reply.contentType.startsWith("application/json") && !reply.contentType.startsWith("text/"))
        return;
    for (const auto &h : reply.headers)
        if (h.first.compare("Content-Encoding", Qt::CaseInsensitive) == 0)
            return;
    QByteArray packed = gzip(reply.body);
    if (packed.isEmpty() || packed.size() >= reply.body.size())
        return;
    reply.body = std::move(packed);
    reply.headers.append({QByteArrayLiteral("Content-Encoding"), QByteArrayLiteral("gzip")});
    reply.headers.append({QByteArrayLiteral("Vary"), QByteArrayLiteral("Accept-Encoding")});
}

QByteArray answerBytes(const Reply &reply, bool close, const QByteArray &method)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + "\r\n";
    const QDateTime now = QDateTime::currentDateTimeUtc();
    out += "Date: " + QLocale::c().toString(now, u"ddd, dd MMM yyyy hh:mm:ss 'GMT'").toLatin1() + "\r\n";
    // The same to the millisecond, so that a counter can keep its clock's offset from ours.
    out += "X-Service-Time: " + QByteArray::number(now.toMSecsSinceEpoch()) + "\r\n";
    out += "Content-Type: " + reply.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    bool cacheControl = false;
    bool noSniff = false;
    for (const auto &h : reply.headers) {
        cacheControl = cacheControl || h.first.compare("Cache-Control", Qt::CaseInsensitive) == 0;
        noSniff = noSniff || h.first.compare("X-Content-Type-Options", Qt::CaseInsensitive) == 0;
        out += h.first + ": " + h.second + "\r\n";
    }
    // Answers carry tokens and the club's records: no cache along the way may keep them.
    if (!cacheControl)
        out += "Cache-Control: no-store\r\n";
    if (!noSniff)
        out += "X-Content-Type-Options: nosniff\r\n";
    out += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    out += "\r\n";
    if (method != "HEAD")
        out += reply.body;
    return out;
}

void HttpConnection::fail(int status, const QString &message)
{
    qCInfo(lcHttp).noquote() << QStringLiteral("%1 %2 - %3 %4")
                                    .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                                         escapeForLog(m_peer), QString::number(status), escapeForLog(message));
    m_in.clear();
    write(http::error(status, message), true);
}

void HttpConnection::onTimeout()
{
    switch (m_state) {
    case State::Idle:
        // Nothing asked: just close.
        m_state = State::Closing;
        arm(m_server->m_config.idleTimeoutMs);
        m_socket->disconnectFromHost();
        break;
    case State::Head:
    case State::Body:
        fail(408, QStringLiteral("The request took too long."));
        break;
    case State::Draining:
    case State::Closing:
        // The client does not take what it was sent: drop it with whatever is unsent.
        m_state = State::Closing;
        m_socket->abort();
        deleteLater();
        break;
    case State::Busy:
        break;
    }
}

// ---- ApiServer ----

ApiServer::ApiServer(Dispatch dispatch, const ServiceConfig &config, qint64 maxBodyBytes, QObject *parent)
    : QTcpServer(parent)
    , m_dispatch(std::move(dispatch))
    , m_config(config)
    , m_maxBody(maxBodyBytes)
{}

ApiServer::~ApiServer()
{
    close();
    stopWorkers();
    // Connections answered on this thread report their end to this object: end them while
    // it is whole.
    qDeleteAll(findChildren<HttpConnection *>(Qt::FindDirectChildrenOnly));
}

void ApiServer::stopWorkers()
{
    // Each worker ends its connections on its own thread before it stops.
    for (auto &worker : m_workers)
        worker->quit();
    for (auto &worker : m_workers)
        worker->wait();
    m_workers.clear();
}

quint16 ApiServer::listenOn(const QHostAddress &address, quint16 port, QString *error)
{
    setMaxPendingConnections(64);
    if (!listen(address, port)) {
        if (error)
            *error = errorString();
        return 0;
    }
    const int threads = m_ownThreadOnly ? 0
                        : m_config.workerThreads > 0 ? m_config.workerThreads
                                                     : qMax(2, QThread::idealThreadCount());
    for (int i = 0; i < threads; ++i) {
        m_workers.push_back(std::make_unique<ApiWorker>(this));
        m_workers.back()->setObjectName(QStringLiteral("tavrel-http-%1").arg(i + 1));
        m_workers.back()->begin();
    }
    return serverPort();
}

void ApiServer::incomingConnection(qintptr descriptor)
{
    if (m_workers.empty()) {
        adopt(descriptor, nullptr, this);
        return;
    }
    ApiWorker *least = m_workers.front().get();
    for (const auto &worker : m_workers)
        if (worker->load < least->load)
            least = worker.get();
    least->take(descriptor);
}

bool ApiServer::adopt(qintptr descriptor, ApiWorker *worker, QObject *home)
{
    auto *socket = new QTcpSocket(home);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket; // which leaves the descriptor open
        closeDescriptor(descriptor);
        return false;
    }
    const QString peer = clientOf(socket->peerAddress());
    if (!admit(peer)) {
        const ApiError busy = ApiError(503, QStringLiteral("Too many connections. Please try again in a moment."))
                                  .withRetryAfter(2);
        socket->write(answerBytes(http::fromError(busy), true));
        socket->disconnectFromHost();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->state() == QAbstractSocket::UnconnectedState)
            socket->deleteLater();
        qCInfo(lcHttp).noquote() << QStringLiteral("%1 %2 - 503 too many connections")
                                        .arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs), peer);
        return false;
    }
    socket->setParent(nullptr);
    new HttpConnection(socket, this, worker, peer, home);
    return true;
}

bool ApiServer::admit(const QString &peer)
{
    const QMutexLocker lock(&m_countLock);
    const bool overall = m_open >= m_config.maxConnections;
    const bool perAddress = !isTrustedProxy(peer) && m_perAddress.value(peer) >= m_config.maxConnectionsPerAddress;
    if (overall || perAddress)
        return false;
    ++m_open;
    ++m_perAddress[peer];
    return true;
}

void ApiServer::closed(const QString &peer)
{
    const QMutexLocker lock(&m_countLock);
    --m_open;
    if (--m_perAddress[peer] <= 0)
        m_perAddress.remove(peer);
}

int ApiServer::openConnections() const
{
    const QMutexLocker lock(&m_countLock);
    return m_open;
}
