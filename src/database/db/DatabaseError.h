#pragma once

#include <QString>

#include <stdexcept>

// Raised when the local database cannot be opened, created or upgraded. The text
// carries the path and the driver's own message so the start-up log says why.
class DatabaseError : public std::runtime_error
{
public:
    explicit DatabaseError(const QString &message)
        : std::runtime_error(message.toStdString())
    {}
};
