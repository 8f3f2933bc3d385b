#pragma once

#include <QString>

#include <stdexcept>

// Raised when the local database cannot be opened, created or upgraded, or a
// statement fails. The text carries the path or the statement and the driver's
// own message so the log says why; cause() is the database's own words alone
// ("database is locked"), when there are any, for a message to the staff.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const QString &message, QString cause = {})
        : std::runtime_error(message.toStdString())
        , m_cause(std::move(cause))
    {}
    const QString &cause() const { return m_cause; }

private:
    QString m_cause;
};
