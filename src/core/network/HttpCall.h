#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <chrono>
#include <optional>

class QHttpMultiPart;

// One request as ApiClient::exchange sends it. Headers are sent in the order given.
struct HttpCall
{
    QByteArray verb; // "GET", "POST", "PUT", "DELETE"
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body; // ignored when multipart is set
    QHttpMultiPart *multipart = nullptr; // taken over by the exchange
    std::optional<std::chrono::milliseconds> limit; // whole-request time limit; none: wait
};
