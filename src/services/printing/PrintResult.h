#pragma once

#include <QString>

// How a print job ended. On failure `message` says, in words the counter staff
// can act on, what went wrong ("Printer at 192.168.1.50:9100 refused the
// connection. Is it switched on?"); on success it is empty.
struct PrintResult
{
    bool success = false;
    QString message;
};
