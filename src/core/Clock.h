#pragma once

#include <QDateTime>

// The one source of "now" for the whole program. Time limits, today's sales and
// report periods all read it, so tests can pin it to a known instant.
class Clock
{
public:
    static QDateTime now(); // local time
    static qint64 currentMSecsSinceEpoch();

    // Test hooks: freeze the clock at a moment, move it, or let it run again.
    static void set(const QDateTime &fixed);
    static void advance(qint64 msecs);
    static void reset();
    static bool isFixed();
};
