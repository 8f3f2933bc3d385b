#pragma once

#include <QByteArray>
#include <QString>

// What came back from one exchange with the service, before any reading of it.
struct HttpAnswer
{
    enum class Failure {
        None, // an HTTP answer arrived: status and body are set
        Insecure, // not sent: the address breaks the transport rule
        Socket, // no connection (refused, unreachable, dropped, name lookup failed)
        Timeout, // no complete answer within the time limit
        TooLarge, // the answer was bigger than we are willing to hold
        Other, // TLS failure, malformed HTTP, …
    };

    Failure failure = Failure::None;
    int status = 0;
    QByteArray body;
    QString error; // what went wrong, for the log; never contains the token

    bool answered() const { return failure == Failure::None; }
};
