/*
 * Holds the clubs' WebSocket channels and tells them which stores changed. open() counts a place
 * under m_lock on the request's thread, and that reservation travels with the socket through
 * adopt() and onNewConnection() until release() gives it back. Changes come in through changed(),
 * go round by PostgreSQL's NOTIFY or a queued call, and end in announce(). The lists of handshakes
 * and channels belong to the hub's thread and have no lock, so work from other threads is queued
 * to it.
 */
#include "LiveChannel.h"

#include "AccountStore.h"
#include "Crypto.h"
#include "Http.h"
#include "ServiceContext.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcLive, "tavrel.live")

QString peerKey(const QHostAddress &address, quint16 port)
{
    // The server hands back a QWebSocket, not the QTcpSocket it was given; the peer's address and
    // port are what tie the two together.
    return address.toString() + QLatin1Char(' ') + QString::number(port);
}

QString message(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

LiveHub::LiveHub(ServiceContext &ctx, AccountStore &accounts, QObject *parent)
    : QObject(parent)
    , m_ctx(ctx)
    , m_accounts(accounts)
    , m_server(new QWebSocketServer(QStringLiteral("tavrel-service"), QWebSocketServer::NonSecureMode, this))
{
    // Never listens itself: the HTTP front hands it the connections that asked for the channel.
    m_server->setHandshakeTimeout(std::chrono::milliseconds(m_ctx.config.headerTimeoutMs));
    connect(m_server, &QWebSocketServer::newConnection, this, &LiveHub::onNewConnection);
    connect(&m_pingTimer, &QTimer::timeout, this, &LiveHub::ping);
    connect(&m_recheckTimer, &QTimer::timeout, this, &LiveHub::recheck);
}

LiveHub::~LiveHub()
{
    // A copy of the keys, because abort() can emit disconnected, whose handler takes the socket
    // out of m_channels. The sockets are deleted here, while the members that handler uses still
    // exist; QObject would delete its children only after them.
    const auto channels = m_channels.keys();
    for (QWebSocket *socket : channels)
        socket->abort();
    qDeleteAll(channels);
}

void LiveHub::start()
{
    // A third of the idle time, but at least 50 ms: 30000 gives a ping every 10000 ms, while 90
    // would give 30 and is raised to 50.
    m_pingTimer.start(std::max(50, m_ctx.config.liveIdleMs / 3));
    m_recheckTimer.start(std::max(50, m_ctx.config.liveRecheckMs));
    // m_listens keeps a second start() from connecting the notification signal twice, which would
    // announce every change double.
    if (!m_ctx.db.dialect().isPostgres() || m_listens)
        return;
    // This thread's own connection listens; the notifications arrive through its event loop.
    QSqlDriver *driver = m_ctx.db.handle().driver();
    if (driver->subscribeToNotification(QLatin1String(kNotifyChannel))) {
        connect(driver, &QSqlDriver::notification, this,
                [this](const QString &name, QSqlDriver::NotificationSource, const QVariant &payload) {
                    onNotification(name, payload);
                });
        m_listens = true;
    } else {
        qCWarning(lcLive).noquote() << "cannot listen for other processes' changes; counters of this process hear"
                                       " only of changes made through it";
    }
}

Reply LiveHub::open(Request &r)
{
    if (!r.header("upgrade").toLower().contains("websocket")) {
        Reply refused =
            http::error(426, QStringLiteral("This address is the live channel: open it as a WebSocket."));
        refused.headers.append(qMakePair(QByteArray("Upgrade"), QByteArray("websocket")));
        return refused;
    }
    const qint64 clubId = r.accountId;
    const QString digest = crypto::tokenDigest(r.bearerToken);
    {
        // Both limits are checked and the place is taken under one lock, so two requests at once
        // cannot both get the last place. The place counts from here on, before the handshake has
        // begun.
        QMutexLocker locker(&m_lock);
        if (m_total >= m_ctx.config.maxLiveChannels)
            throw ApiError(503, QStringLiteral("The service has too many live channels open; try again later."));
        // value() leaves no entry behind for a refused digest, as operator[] would.
        if (m_perToken.value(digest) >= m_ctx.config.liveChannelsPerToken)
            throw ApiError(429, QStringLiteral("This sign-in has too many live channels open."));
        ++m_total;
        ++m_perToken[digest];
        ++m_perClub[clubId];
    }
    Reply reply;
    reply.status = 101;
    reply.accountId = clubId;
    reply.takeOver = [this, clubId, digest](QTcpSocket *socket) {
        // Without a socket there is nothing to hand over, and the place taken above is given back
        // at once.
        if (!socket) {
            release(clubId, digest);
            return;
        }
        // Moved from the thread that read its request to the hub's, where it stays.
        socket->moveToThread(thread());
        // Queued, so that adopt() runs on the hub's thread, which owns the socket from now on and
        // alone may touch m_handshakes.
        QMetaObject::invokeMethod(
            this, [this, socket, clubId, digest] { adopt(socket, clubId, digest); }, Qt::QueuedConnection);
    };
    return reply;
}

void LiveHub::adopt(QTcpSocket *socket, qint64 clubId, const QString &digest)
{
    const QString key = peerKey(socket->peerAddress(), socket->peerPort());
    m_handshakes.insert(key, {clubId, digest});
    // A handshake that fails or never ends: the reservation goes with the connection.
    const auto gone = [this, key, socket] {
        // The entry in m_handshakes says who owes the release. Once onNewConnection() has taken
        // it, the same socket's disconnected signal finds nothing here and the place is not given
        // back twice.
        const auto it = m_handshakes.find(key);
        if (it == m_handshakes.end())
            return;
        release(it->clubId, it->digest);
        m_handshakes.erase(it);
        socket->deleteLater();
    };
    connect(socket, &QAbstractSocket::disconnected, this, gone);
    // The connection may have dropped on its way between the threads, before the signal was
    // connected; no signal would come then, so the clean-up is called by hand.
    if (socket->state() != QAbstractSocket::ConnectedState) {
        gone();
        return;
    }
    // Reads the request head that the HTTP front left unread and answers the upgrade.
    m_server->handleConnection(socket);
}

void LiveHub::onNewConnection()
{
    while (m_server->hasPendingConnections()) {
        QWebSocket *socket = m_server->nextPendingConnection();
        const auto it = m_handshakes.find(peerKey(socket->peerAddress(), socket->peerPort()));
        // The reservation is gone already, so the channel would be open without being counted: it
        // is cut, and there is nothing to release.
        if (it == m_handshakes.end()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // The reservation passes from the handshake to the channel with the counts unchanged; from
        // here forget() is what gives it back.
        Channel channel{it->clubId, it->digest, {}};
        m_handshakes.erase(it);
        channel.heard.start();
        socket->setParent(this);
        m_channels.insert(socket, channel);
        // Anything received proves the client alive; what a message says is ignored. The channel
        // is looked up each time because recheck() may have forgotten it while its socket still
        // closes.
        const auto heard = [this, socket] {
            const auto found = m_channels.find(socket);
            if (found != m_channels.end())
                found->heard.restart();
        };
        connect(socket, &QWebSocket::pong, this, heard);
        connect(socket, &QWebSocket::textMessageReceived, this, heard);
        connect(socket, &QWebSocket::binaryMessageReceived, this, heard);
        connect(socket, &QWebSocket::disconnected, this, [this, socket] { close(socket); });
        socket->sendTextMessage(message({{QStringLiteral("type"), QStringLiteral("hello")},
                                         {QStringLiteral("epoch"), m_ctx.db.epoch()},
                                         {QStringLiteral("time"), m_ctx.now().toMSecsSinceEpoch()}}));
        qCInfo(lcLive).noquote() << "channel opened for account" << channel.clubId << "from"
                                 << socket->peerAddress().toString();
    }
}

void LiveHub::close(QWebSocket *socket)
{
    // Forgotten first: abort() can emit disconnected, which calls close() again, and that second
    // round must find no channel left to release.
    forget(socket);
    socket->abort();
    socket->deleteLater();
}

void LiveHub::forget(QWebSocket *socket)
{
    const auto it = m_channels.find(socket);
    if (it == m_channels.end())
        return;
    release(it->clubId, it->digest);
    m_channels.erase(it);
}

void LiveHub::release(qint64 clubId, const QString &digest)
{
    // Called on the hub's thread and, when a hand-over brings no socket, from the takeOver
    // callback, hence the lock.
    QMutexLocker locker(&m_lock);
    --m_total;
    // Entries at zero are removed: two channels go 2 to 1 and stay listed, then 1 to 0 and are
    // dropped. changed() relies on it, taking a club's mere presence in m_perClub as a sign that
    // someone listens.
    if (--m_perToken[digest] <= 0)
        m_perToken.remove(digest);
    if (--m_perClub[clubId] <= 0)
        m_perClub.remove(clubId);
}

int LiveHub::openChannels() const
{
    return int(m_channels.size());
}

int LiveHub::reservedChannels() const
{
    QMutexLocker locker(&m_lock);
    return m_total;
}

void LiveHub::changed(const QList<ClubChange> &changes)
{
    // Each store is named once per club: changes to games, members and games again for club 7
    // become "games,members".
    QHash<qint64, QStringList> byClub;
    for (const ClubChange &change : changes)
        if (!byClub[change.clubId].contains(change.table))
            byClub[change.clubId].append(change.table);
    const bool shared = m_ctx.db.dialect().isPostgres();
    for (auto it = byClub.cbegin(); it != byClub.cend(); ++it) {
        const qint64 clubId = it.key();
        const QString stores = it.value().join(QLatin1Char(','));
        // The SELECT yields a row, and so a notification, only for a club that has a line in
        // change_counters.
        if (shared) {
            // Every process hears it, this one too; the number is read in the same statement.
            m_ctx.db.scalar(QStringLiteral("SELECT pg_notify('%1', CAST(? AS text) || ' ' || CAST(value AS text) || "
                                           "' ' || ?) FROM change_counters WHERE club_id = ?")
                                .arg(QLatin1String(kNotifyChannel)),
                            {clubId, stores, clubId});
            continue;
        }
        {
            QMutexLocker locker(&m_lock);
            if (!m_perClub.contains(clubId))
                continue; // nobody listens: the write costs nothing more
        }
        const qint64 change =
            m_ctx.db.scalar(QStringLiteral("SELECT value FROM change_counters WHERE club_id = ?"), {clubId})
                .toLongLong();
        const QStringList list = it.value();
        // Queued because this runs on the writer's thread and m_channels may be read on the hub's
        // only; the values are captured by copy, as byClub is gone by then.
        QMetaObject::invokeMethod(
            this, [this, clubId, change, list] { announce(clubId, change, list); }, Qt::QueuedConnection);
    }
}

void LiveHub::onNotification(const QString &name, const QVariant &payload)
{
    if (name != QLatin1String(kNotifyChannel))
        return;
    // "<club> <change> <store>,<store>", written by changed() above.
    const QStringList parts = payload.toString().split(QLatin1Char(' '));
    // "7 812 games,members" gives club 7, change 812 and two stores. A store name with a space in
    // it would make a fourth part and the whole notification would be dropped.
    if (parts.size() != 3)
        return;
    bool okClub = false, okChange = false;
    const qint64 clubId = parts.at(0).toLongLong(&okClub);
    const qint64 change = parts.at(1).toLongLong(&okChange);
    if (okClub && okChange)
        announce(clubId, change, parts.at(2).split(QLatin1Char(','), Qt::SkipEmptyParts));
}

void LiveHub::announce(qint64 clubId, qint64 change, const QStringList &stores)
{
    // Gathered first and closed after the loop, since close() erases from m_channels and would
    // upset the iterator.
    QList<QWebSocket *> slow;
    for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it) {
        if (it->clubId != clubId)
            continue;
        QWebSocket *socket = it.key();
        // A counter that takes nothing of what it is sent may not make the service hold it.
        if (socket->bytesToWrite() > kMaxUnsent) {
            slow.append(socket);
            continue;
        }
        // One message for each store, all with the same change number. The limit was tested before
        // these are queued, so they may carry a socket past it until the next look.
        for (const QString &store : stores)
            socket->sendTextMessage(message({{QStringLiteral("type"), QStringLiteral("changed")},
                                             {QStringLiteral("store"), store},
                                             {QStringLiteral("change"), change}}));
    }
    for (QWebSocket *socket : slow)
        close(socket);
}

void LiveHub::ping()
{
    QList<QWebSocket *> silent;
    for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it) {
        // Looked at only when the timer fires, so with 30000 ms of idle time and a ping every
        // 10000 a silent channel may last up to about 40000 ms.
        if (it->heard.elapsed() > m_ctx.config.liveIdleMs || it.key()->bytesToWrite() > kMaxUnsent)
            silent.append(it.key());
        else
            it.key()->ping();
    }
    for (QWebSocket *socket : silent)
        close(socket);
}

void LiveHub::recheckSoon()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is read and set on the hub's thread alone and needs no lock. Several
            // revocations that arrive before the timer fires share one check.
            if (m_recheckQueued)
                return;
            m_recheckQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_recheckQueued = false;
                recheck();
            });
        },
        Qt::QueuedConnection);
}

void LiveHub::recheck()
{
    // Answers are kept for this pass, so channels opened with the same token cost one question to
    // the database.
    QHash<QString, bool> live;
    QList<QWebSocket *> ended;
    for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it) {
        auto known = live.find(it->digest);
        if (known == live.end()) {
            // Taken as live unless the database says otherwise: a failed look-up must not sign out
            // every counter.
            bool isLive = true;
            try {
                isLive = m_accounts.isTokenLive(it->digest);
            } catch (const ApiError &) {
                // The database did not answer: asked again at the next turn.
            }
            known = live.insert(it->digest, isLive);
        }
        if (!*known)
            ended.append(it.key());
    }
    for (QWebSocket *socket : ended) {
        // Told why, then cut should it not answer the close.
        forget(socket);
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("Signed out"));
        // The channel is off the list already, so ping() would never cut it; this timer does. With
        // the socket as its context, it lapses if the socket is deleted sooner.
        QTimer::singleShot(2000, socket, [this, socket] { close(socket); });
    }
    m_ctx.db.releaseStatements();
}
