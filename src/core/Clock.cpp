/*
 * An optional pinned instant overrides the system clock for all readers; while it is empty, time
 * runs freely. Calling advance() on a running clock also freezes it.
 */
#include "core/Clock.h"

#include <optional>

namespace {
std::optional<QDateTime> g_fixed;
}

QDateTime Clock::now()
{
    return g_fixed ? *g_fixed : QDateTime::currentDateTime();
}

qint64 Clock::currentMSecsSinceEpoch()
{
    return now().toMSecsSinceEpoch();
}

void Clock::set(const QDateTime &fixed)
{
    g_fixed = fixed.toLocalTime();
}

void Clock::advance(qint64 msecs)
{
    g_fixed = now().addMSecs(msecs);
}

void Clock::reset()
{
    g_fixed.reset();
}

bool Clock::isFixed()
{
    return g_fixed.has_value();
}
