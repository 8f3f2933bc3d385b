#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

// The steps a store starts without waiting (sending a change to the service).
// Nobody awaits them, so an error they raise would vanish: start() catches and
// logs it, and the row keeps its unsynced state for the next synchronisation.
// Counting them lets a caller (a test, an orderly shutdown) wait until all ended.
class BackgroundTasks : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Runs the step to its end without the caller waiting. "what" names the step
    // in the log line written when it fails.
    void start(QCoro::Task<> step, QString what);

    int running() const { return m_running; }
    // Returns once no step is running (at once when none is).
    QCoro::Task<> waitForIdle();

signals:
    void idle();

private:
    QCoro::Task<> guarded(QCoro::Task<> step, QString what);

    int m_running = 0;
};
