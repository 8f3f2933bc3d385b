#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <exception>

// The one error the service client raises. Its message is written for the staff
// at the counter ("No internet connection", the service's own "message", …);
// callers show it as it is.
class ApiException : public std::exception
{
public:
    explicit ApiException(QString message);
    // A refusal the service answered with that HTTP status.
    ApiException(QString message, int status);

    const QString &message() const { return m_message; }
    // The service's HTTP status; 0 when the failure had none (no connection,
    // time-out, an answer we could not read).
    int status() const { return m_status; }
    // The refusal's whole answer, for the few that carry more than a message (a 409
    // names the record that stands in the way); empty otherwise.
    const QVariantMap &answer() const { return m_answer; }
    ApiException &withAnswer(QVariantMap answer)
    {
        m_answer = std::move(answer);
        return *this;
    }
    const char *what() const noexcept override { return m_utf8.constData(); }

    // Texts shown for failures that have no message of their own.
    static QString sessionExpiredText(); // "Session expired. Please log in again."
    static QString noConnectionText(); // "No internet connection"
    static QString timedOutText(); // "Connection timed out"
    static QString somethingWentWrongText(); // "Something went wrong"
    static QString serverErrorText(); // "Server error"
    static QString insecureAddressText();

    // For an answer we cannot use (not JSON, a missing field, …): writes the
    // "UNKNOWN ERROR: " line with the detail and returns the exception to throw.
    static ApiException unknown(const QString &detail);

private:
    QString m_message;
    QByteArray m_utf8;
    int m_status = 0;
    QVariantMap m_answer;
};
