#pragma once

#include "Http.h"

#include <QJsonObject>
#include <QAbstractHttpServer>
#include <QHostAddress>
#include <QTcpServer>

#include <functional>

// Listening socket that refuses oversized requests before they are read into memory: every
// request is buffered whole by the HTTP layer, so a client could otherwise make the service
// hold any amount it likes.
class GuardedTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit GuardedTcpServer(qint64 maxRequestBytes, QObject *parent = nullptr)
        : QTcpServer(parent), m_maxRequestBytes(maxRequestBytes) {}

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    qint64 m_maxRequestBytes;
};

// The HTTP front: turns each request into a Request, lets the dispatcher answer it and writes
// the Reply. All routing happens in Router.
class ApiServer : public QAbstractHttpServer
{
    Q_OBJECT
public:
    using Dispatch = std::function<Reply(Request &)>;
    explicit ApiServer(Dispatch dispatch, QObject *parent = nullptr)
        : QAbstractHttpServer(parent), m_dispatch(std::move(dispatch)) {}

    // The bound port, 0 on failure.
    quint16 listenGuarded(const QHostAddress &address, quint16 port, qint64 maxRequestBytes, QString *error);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    Dispatch m_dispatch;
};
