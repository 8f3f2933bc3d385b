#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

#include <functional>
#include <optional>
#include <stdexcept>

// The service's own view of one HTTP exchange. Handlers never see QtHttpServer types, so
// they can be driven directly and stay independent of the server library's version quirks.

class QTcpSocket;

struct Request
{
    QString method; // upper case: GET, POST, PUT, DELETE, ...
    QString path; // decoded path, no trailing slash (except "/")
    QStringList params; // values captured by the route's "{id}" / "{*rest}" pieces
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QUrlQuery query;
    QJsonObject json; // the body, for routes that take JSON
    qint64 accountId = 0; // the signed-in club account, for routes that need one
    QByteArray bearerToken; // as presented by the client
    QString clientAddress; // the client's IP address (through a trusted proxy: the one it names)

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    qint64 idParam(int index = 0) const { return params.value(index).toLongLong(); }
};

struct Reply
{
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 accountId = 0; // the account the answer concerns, for the request log

    // An answer that waits for slow work off the event loop (password hashing): the connection
    // calls it with a callback that takes the real answer, later, on the event loop.
    std::function<void(std::function<void(Reply)>)> deferred;

    // An answer that takes the connection over (a WebSocket upgrade): called on the connection's
    // thread with its socket, whose request head is still unread, and nothing is written; called
    // with null when the connection cannot be handed over (the head was already read), and the
    // client is then told so.
    std::function<void(QTcpSocket *)> takeOver;
};

// A failure a handler reports to the client; the dispatcher turns it into a JSON answer with
// "status": false and "message" (plus "errors" when a field is at fault).
class ApiError : public std::runtime_error
{
public:
    ApiError(int status, const QString &message, const QString &field = {})
        : std::runtime_error(message.toStdString())
        , m_status(status)
        , m_message(message)
        , m_field(field)
    {}
    int status() const { return m_status; }
    const QString &message() const { return m_message; }
    const QString &field() const { return m_field; }
    // Seconds the client should wait before trying again (429, 503); 0: none given.
    int retryAfter() const { return m_retryAfter; }
    ApiError &withRetryAfter(int seconds)
    {
        m_retryAfter = seconds;
        return *this;
    }

private:
    int m_status;
    QString m_message;
    QString m_field;
    int m_retryAfter = 0;
};

namespace http {
Reply json(int status, const QJsonObject &body);
Reply ok(const QJsonObject &fields); // 200, "status": true plus fields
Reply created(const QJsonObject &fields); // 201, "status": true plus fields
Reply error(int status, const QString &message, const QString &field = {});
Reply html(int status, const QString &page);
Reply fromError(const ApiError &error);

// Text typed by people: no control characters (tab, newline and carriage return only where
// `multiLine`), no unpaired surrogates. The texts the program sends are all typed at the counter.
bool isCleanText(const QString &text, bool multiLine = false);
// The JSON body's strings and keys, except those of `exempt` keys, are clean single-line texts,
// and its \u escapes pair up. Throws ApiError(422) otherwise.
void checkJsonText(const QByteArray &body, const QJsonObject &parsed, const QStringList &exempt);
} // namespace http

// Reads the fields of a JSON body with the checks every endpoint needs. A check that fails
// throws ApiError(422) with a message the program can show as it is.
class JsonInput
{
public:
    explicit JsonInput(const QJsonObject &object)
        : m_object(object)
    {}

    bool has(const QString &key) const; // present and not null
    QString requiredText(const QString &key, int maxLength = 255) const;
    std::optional<QString> optionalText(const QString &key, int maxLength = 255) const;
    double requiredNumber(const QString &key, double min, double max) const;
    std::optional<double> optionalNumber(const QString &key, double min, double max) const;
    qint64 requiredInteger(const QString &key, qint64 min, qint64 max) const;
    std::optional<qint64> optionalInteger(const QString &key, qint64 min, qint64 max) const;
    QJsonValue value(const QString &key) const { return m_object.value(key); }

    static QString label(const QString &key); // "table_name" -> "table name"

private:
    QJsonObject m_object;
};

// Largest amount of money the service accepts in one field; far above any club's figures and
// well inside the range a double holds exactly in whole rupees and paisa.
inline constexpr double kMaxMoney = 1e12;
