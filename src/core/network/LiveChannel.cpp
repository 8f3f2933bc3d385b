/*
 * Keeps a WebSocket to the service open and turns its messages into batched store names. start()
 * leads to open(); a drop leads through scheduleReopen() back to open() until stop() clears
 * m_running. Incoming "changed" messages collect in m_pending until the coalescing timer fires,
 * while a "hello" sets the clock offset.
 */
#include "core/network/LiveChannel.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QUrl>
#include <QWebSocket>
#include <QtDebug>

#include <algorithm>

namespace {

// Store names the service may announce: anything else is ignored.
const QStringList &knownStores()
{
    static const QStringList stores = {QStringLiteral("tables"),   QStringLiteral("pricelists"),
                                       QStringLiteral("products"), QStringLiteral("expenses"),
                                       QStringLiteral("members"),  QStringLiteral("games")};
    return stores;
}

} // namespace

LiveChannel::LiveChannel(Settings settings, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this))
    , m_retryMs(m_settings.firstRetryMs)
{
    m_reopen.setSingleShot(true);
    m_coalesce.setSingleShot(true);
    connect(&m_reopen, &QTimer::timeout, this, &LiveChannel::open);
    connect(&m_coalesce, &QTimer::timeout, this, [this] {
        // The list is emptied before the signal goes out, so names that arrive while receivers run
        // start a new batch.
        const QStringList stores = std::exchange(m_pending, {});
        if (!stores.isEmpty())
            emit storesChanged(stores);
    });
    connect(m_socket, &QWebSocket::connected, this, &LiveChannel::onConnected);
    connect(m_socket, &QWebSocket::disconnected, this, &LiveChannel::onDisconnected);
    connect(m_socket, &QWebSocket::textMessageReceived, this, &LiveChannel::onMessage);
}

LiveChannel::~LiveChannel()
{
    // Cleared before the abort, so that a disconnected signal from it cannot schedule another
    // opening.
    m_running = false;
    m_socket->abort();
}

QString LiveChannel::channelUrl(const QString &baseUrl)
{
    QUrl url(baseUrl);
    url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    QString path = url.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + QStringLiteral("/api/live"));
    return url.toString();
}

void LiveChannel::start()
{
    if (m_running)
        return;
    m_running = true;
    m_retryMs = m_settings.firstRetryMs;
    open();
}

void LiveChannel::stop()
{
    // Must come before the abort below, since onDisconnected() reopens the channel while this is
    // true.
    m_running = false;
    m_reopen.stop();
    m_coalesce.stop();
    // Names heard but not yet announced are dropped.
    m_pending.clear();
    m_socket->abort();
    setLive(false);
}

void LiveChannel::open()
{
    // A timer shot after stop(), or while the socket is connecting or open, does nothing.
    if (!m_running || m_socket->state() != QAbstractSocket::UnconnectedState)
        return;
    // Asked for at each opening, so a new sign-in's token is used without rebuilding the channel.
    const QString token = m_settings.token ? m_settings.token() : QString();
    if (token.isEmpty()) {
        // Signed out: look again later. These waits grow like those after a failed connection.
        scheduleReopen();
        return;
    }
    QNetworkRequest request{QUrl(channelUrl(m_settings.baseUrl))};
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    m_socket->open(request);
}

void LiveChannel::onConnected()
{
    // A successful connection ends the growth, so the next drop starts from the shortest wait.
    m_retryMs = m_settings.firstRetryMs;
    setLive(true);
}

void LiveChannel::onDisconnected()
{
    setLive(false);
    if (m_running)
        scheduleReopen();
}

void LiveChannel::scheduleReopen()
{
    // Each failure waits twice as long as the one before, up to the ceiling, with a little
    // spread so that counters do not all come back in the same instant after an outage.
    const int spread = m_retryMs / 10;
    // With 1000 ms the spread is 100, so the wait is 1000 to 1099 ms. The spread comes on top of
    // the ceiling: 60000 can become 65999.
    m_reopen.start(m_retryMs + (spread > 0 ? int(QDateTime::currentMSecsSinceEpoch() % spread) : 0));
    // Sets the wait after this one. With the defaults it goes 1000, 2000, 4000 and so on to 32000,
    // then 60000 instead of 64000.
    m_retryMs = std::min(m_retryMs * 2, m_settings.maxRetryMs);
}

void LiveChannel::setLive(bool live)
{
    // Repeated reports of the same state emit nothing, so callers need not check first.
    if (m_live == live)
        return;
    m_live = live;
    emit liveChanged(live);
}

void LiveChannel::onMessage(const QString &text)
{
    // Text that is not a JSON object gives an empty one, whose missing type is ignored below.
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    const QString type = message.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("hello")) {
        const qint64 time = message.value(QStringLiteral("time")).toInteger();
        // A missing or non-numeric time reads as 0 and leaves the earlier offset alone. A service
        // time 800 ms ahead of this clock gives +800.
        if (time > 0)
            m_offsetMs = time - QDateTime::currentMSecsSinceEpoch();
        return;
    }
    if (type != QLatin1String("changed"))
        return;
    const QString store = message.value(QStringLiteral("store")).toString();
    if (!knownStores().contains(store))
        return;
    if (!m_pending.contains(store))
        m_pending.append(store);
    // A running timer is not restarted, so a steady stream cannot put off the signal. With 100 ms,
    // messages at 0, 40 and 90 ms share one signal at about 100 ms.
    if (!m_coalesce.isActive())
        m_coalesce.start(m_settings.coalesceMs);
}
