#pragma once

#include <QObject>
#include <QTimer>

// The one clock tick every live table card listens to. A single timer wakes the
// program once a second, just after the wall clock's second changes, so that all
// clocks on screen move together and a card never skips or repeats a second. It
// runs only while someone holds a subscription: a screen of idle tables costs
// nothing.
class SecondTicker : public QObject
{
    Q_OBJECT
public:
    static SecondTicker &instance();

    // Each subscribe() needs its unsubscribe(); the timer runs while any is held.
    void subscribe();
    void unsubscribe();
    int subscribers() const { return m_subscribers; }
    bool isRunning() const { return m_timer.isActive(); }

signals:
    // Once a second while subscribed (a test may emit it itself after moving Clock).
    void tick();

private:
    SecondTicker();
    void arm();
    void fire();

    QTimer m_timer;
    int m_subscribers = 0;
};
