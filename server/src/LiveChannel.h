#pragma once

#include "Database.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class AccountStore;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;
class ServiceContext;
struct Reply;
struct Request;

// The live channel: a WebSocket at "GET /api/live", opened with the sign-in token like every
// route, on which the service tells a club's counters that its records changed, so that they
// pull at once instead of at their next turn. Only which store changed and the club's change
// number after it travel on the channel ({"type": "changed", "store": "games", "change": 812}),
// never a record; the first message is {"type": "hello", "epoch": …, "time": <ms since 1970>}.
//
// A write's words go out once its transaction has committed. On PostgreSQL every process tells
// the others through NOTIFY on one channel and each tells its own counters what it hears (its
// own writes included); on SQLite, one process, the words go straight to the channels.
//
// Limits: channels per sign-in and in all (refused with 429 / 503 before the upgrade); a
// channel silent for the idle time is closed (it is pinged three times in that while, and a
// WebSocket client answers pings by itself); one that does not take what it is sent is cut; a
// channel whose sign-in was revoked, ended or has expired is closed within the recheck time.
//
// The hub lives on the service's main thread; open() and changed() are called on the threads
// that answer requests.
class LiveHub : public QObject
{
    Q_OBJECT
public:
    LiveHub(ServiceContext &ctx, AccountStore &accounts, QObject *parent = nullptr);
    ~LiveHub() override;

    // Listens for other processes' changes (PostgreSQL) and starts the timers. Call on the
    // hub's thread once the database is open.
    void start();
    // The route's answer: a hand-over of the connection to the hub, or a refusal.
    Reply open(Request &r);
    // The database's change listener.
    void changed(const QList<ClubChange> &changes);
    // A sign-in was revoked in this process: the channels are checked at once.
    void recheckSoon();

    // Channels open now (for tests and figures), and those with handshakes under way too.
    int openChannels() const;
    int reservedChannels() const;

    static constexpr const char *kNotifyChannel = "tavrel_live";
    static constexpr qint64 kMaxUnsent = 64 * 1024;

private:
    struct Channel
    {
        qint64 clubId = 0;
        QString digest;
        QElapsedTimer heard;
    };
    struct Reservation
    {
        qint64 clubId = 0;
        QString digest;
    };

    void adopt(QTcpSocket *socket, qint64 clubId, const QString &digest);
    void onNewConnection();
    void release(qint64 clubId, const QString &digest);
    void announce(qint64 clubId, qint64 change, const QStringList &stores);
    void onNotification(const QString &name, const QVariant &payload);
    void ping();
    void recheck();
    // Cuts a channel (also one already forgotten) and lets it go.
    void close(QWebSocket *socket);
    // Takes a channel off the list and gives its place back.
    void forget(QWebSocket *socket);

    ServiceContext &m_ctx;
    AccountStore &m_accounts;
    QWebSocketServer *m_server;
    // On the hub's thread only.
    QHash<QWebSocket *, Channel> m_channels;
    QHash<QString, Reservation> m_handshakes; // "address port" of a connection handed over
    bool m_recheckQueued = false;
    QTimer m_pingTimer;
    QTimer m_recheckTimer;
    bool m_listens = false;
    // Taken on the threads that answer requests: channels reserved or open.
    mutable QMutex m_lock;
    QHash<QString, int> m_perToken;
    QHash<qint64, int> m_perClub;
    int m_total = 0;
};
