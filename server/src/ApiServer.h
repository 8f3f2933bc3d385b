#pragma once

#include "Http.h"
#include "ServiceConfig.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QTcpSocket;
class ApiServer;
class ApiWorker;

// The bytes of one answer: status line, the headers every answer carries, the body (none for HEAD).
QByteArray answerBytes(const Reply &reply, bool close, const QByteArray &method = {});
// Compresses a text answer of kCompressFrom bytes or more with gzip when the client's
// Accept-Encoding takes it (a long list pulled by a counter over a slow line).
void compressFor(Reply &reply, const QByteArray &acceptEncoding);
inline constexpr qsizetype kCompressFrom = 1024;

// One client connection: reads HTTP/1.x requests one after the other, hands each to the
// dispatcher and writes its answer, all on the worker thread that took the connection. Every
// wait is bounded: a head must arrive in time, a body too, and a kept-alive connection without
// a request is closed. A malformed head is answered 400 and the connection closed;
// "Connection: close" and HTTP/1.0 end it after the answer.
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    HttpConnection(QTcpSocket *socket, ApiServer *server, ApiWorker *worker, const QString &peer, QObject *parent);
    ~HttpConnection() override;

    QString peer() const { return m_peer; }

private:
    // Draining: an answer is written but not yet taken by the client; the next request is
    // read only once it is, so a client that never reads cannot make the service hold more.
    enum class State { Idle, Head, Body, Busy, Draining, Closing };

    void onReadyRead();
    // A connection's first request for the upgrade path is looked at without being read, so
    // that its head is still in the socket for whoever takes the connection over. True when
    // it was such a request (handled, or waiting for the rest of its head).
    bool peekUpgrade();
    void handOver(std::function<void(QTcpSocket *)> takeOver);
    void onBytesWritten();
    void nextRequest();
    void process();
    bool readHead();
    void dispatch();
    void finish(Reply reply);
    void write(const Reply &reply, bool close, const QByteArray &method = {});
    void fail(int status, const QString &message);
    void onTimeout();
    void arm(int ms);

    QTcpSocket *m_socket;
    ApiServer *m_server;
    ApiWorker *m_worker;
    QString m_peer;
    State m_state = State::Idle;
    QByteArray m_in;
    QTimer m_timer;

    // The request being read or answered.
    Request m_request;
    qint64 m_bodyLength = 0;
    bool m_keepAlive = true;
    bool m_continueSent = false;
    bool m_expectContinue = false;
    QElapsedTimer m_started;
    // The length of a request head that was only peeked at (see peekUpgrade); 0 otherwise.
    qsizetype m_peekedHead = 0;
    bool m_peeking = false;
};

// The HTTP front: accepts connections up to the configured caps and hands each to one of
// its worker threads, the one with the fewest connections. A connection stays on its
// thread; the requests of several connections are answered side by side.
class ApiServer : public QTcpServer
{
    Q_OBJECT
public:
    using Dispatch = std::function<Reply(Request &)>;
    // `dispatch` is called on the worker threads, several at once.
    ApiServer(Dispatch dispatch, const ServiceConfig &config, qint64 maxBodyBytes, QObject *parent = nullptr);
    ~ApiServer() override;

    // Run on each worker thread as it ends, after its connections are gone. Set before listening.
    void setThreadEnd(std::function<void()> ends) { m_threadEnd = std::move(ends); }
    // Every connection is answered on this object's own thread, one request at a time, by no
    // worker threads (a database only this thread may use). Set before listening.
    void setOwnThreadOnly(bool only) { m_ownThreadOnly = only; }

    // Requests "GET <path>" arriving first on a connection may take it over (Reply::takeOver).
    // Set before listening.
    void setUpgradePath(const QByteArray &path) { m_upgradePath = path; }

    // Starts the worker threads and listens; the bound port, 0 on failure.
    quint16 listenOn(const QHostAddress &address, quint16 port, QString *error);
    int openConnections() const;
    int workerThreads() const { return int(m_workers.size()); }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    friend class HttpConnection;
    friend class ApiWorker;
    // Makes the connection of an accepted socket on the calling thread, answered there
    // (`worker`: the worker thread it is, none for this object's own), with `home` its
    // parent; false when it is refused or cannot be read (then closed).
    bool adopt(qintptr descriptor, ApiWorker *worker, QObject *home);
    // Counts a new connection from `peer`, or answers false when the caps are reached.
    bool admit(const QString &peer);
    void closed(const QString &peer);
    bool isTrustedProxy(const QString &address) const { return m_config.trustedProxies.contains(address); }
    void stopWorkers();

    Dispatch m_dispatch;
    const ServiceConfig &m_config;
    qint64 m_maxBody;
    std::function<void()> m_threadEnd;
    bool m_ownThreadOnly = false;
    QByteArray m_upgradePath;
    std::vector<std::unique_ptr<ApiWorker>> m_workers;
    mutable QMutex m_countLock;
    int m_open = 0;
    QHash<QString, int> m_perAddress;
};
