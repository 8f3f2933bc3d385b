/*
 * Builds the service client's error and supplies the fixed texts for failures that bring no
 * message of their own.
 */
#include "core/network/ApiException.h"

#include <QDebug>

// The UTF-8 copy is a member because what() hands out a pointer into it. It is made from
// m_message, since the parameter has already been moved from.
ApiException::ApiException(QString message)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
{}

ApiException::ApiException(QString message, int status)
    : m_message(std::move(message))
    , m_utf8(m_message.toUtf8())
    , m_status(status)
{}

QString ApiException::sessionExpiredText()
{
    return QStringLiteral("Session expired. Please log in again.");
}

QString ApiException::noConnectionText()
{
    return QStringLiteral("No internet connection");
}

QString ApiException::timedOutText()
{
    return QStringLiteral("Connection timed out");
}

QString ApiException::somethingWentWrongText()
{
    return QStringLiteral("Something went wrong");
}

QString ApiException::serverErrorText()
{
    return QStringLiteral("Server error");
}

QString ApiException::insecureAddressText()
{
    return QStringLiteral("Refused to contact the service over an insecure connection (https is required)");
}

ApiException ApiException::unknown(const QString &detail)
{
    // The detail goes to the log only; the returned exception carries the general text and keeps
    // status 0.
    qWarning().noquote() << QStringLiteral("UNKNOWN ERROR: ") + detail;
    return ApiException(somethingWentWrongText());
}
