#include "screens/monitoring/model/SecondTicker.h"

#include <QDateTime>

namespace {
// Wake a little after the second turns so that rounding never lands us on the
// old second.
constexpr int kAfterSecondMs = 15;
} // namespace

SecondTicker &SecondTicker::instance()
{
    static SecondTicker *ticker = new SecondTicker; // lives for the run
    return *ticker;
}

SecondTicker::SecondTicker()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SecondTicker::fire);
}

void SecondTicker::subscribe()
{
    if (m_subscribers++ == 0)
        arm();
}

void SecondTicker::unsubscribe()
{
    if (m_subscribers == 0)
        return;
    if (--m_subscribers == 0)
        m_timer.stop();
}

void SecondTicker::arm()
{
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    m_timer.start(int(1000 - ms % 1000) + kAfterSecondMs);
}

void SecondTicker::fire()
{
    if (m_subscribers > 0)
        arm();
    emit tick();
}
