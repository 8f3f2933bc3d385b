#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <exception>

// Raised by SettingsService. When the service refused the request, body() is its
// decoded answer (usually an object with "message"); when no usable answer came,
// body() is invalid and text() says what happened.
class SettingsServiceError : public std::exception
{
public:
    SettingsServiceError(QVariant body, QString text);

    const QVariant &body() const { return m_body; }
    // The error's text form: the answer as compact JSON, or the failure.
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QVariant m_body;
    QString m_text;
    QByteArray m_utf8;
};
