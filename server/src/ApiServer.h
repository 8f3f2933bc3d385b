#pragma once

#include "Http.h"
#include "ServiceConfig.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

#include <functional>

class QTcpSocket;
class ApiServer;

// The bytes of one answer: status line, the headers every answer carries, the body (none for HEAD).
QByteArray answerBytes(const Reply &reply, bool close, const QByteArray &method = {});

// One client connection: reads HTTP/1.x requests one after the other, hands each to the
// dispatcher and writes its answer. Every wait is bounded: a head must arrive in time, a body
// too, and a kept-alive connection without a request is closed. A malformed head is answered
// 400 and the connection closed; "Connection: close" and HTTP/1.0 end it after the answer.
class HttpConnection : public QObject
{
    Q_OBJECT
public:
    HttpConnection(QTcpSocket *socket, ApiServer *server, const QString &peer);
    ~HttpConnection() override;

    QString peer() const { return m_peer; }

private:
    // Draining: an answer is written but not yet taken by the client; the next request is
    // read only once it is, so a client that never reads cannot make the service hold more.
    enum class State { Idle, Head, Body, Busy, Draining, Closing };

    void onReadyRead();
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
};

// The HTTP front: accepts connections up to the configured caps and runs them.
class ApiServer : public QTcpServer
{
    Q_OBJECT
public:
    using Dispatch = std::function<Reply(Request &)>;
    ApiServer(Dispatch dispatch, const ServiceConfig &config, qint64 maxBodyBytes, QObject *parent = nullptr);
    ~ApiServer() override;

    // The bound port, 0 on failure.
    quint16 listenOn(const QHostAddress &address, quint16 port, QString *error);
    int openConnections() const { return m_open; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    friend class HttpConnection;
    void closed(const QString &peer);
    bool isTrustedProxy(const QString &address) const { return m_config.trustedProxies.contains(address); }

    Dispatch m_dispatch;
    const ServiceConfig &m_config;
    qint64 m_maxBody;
    int m_open = 0;
    QHash<QString, int> m_perAddress;
};
