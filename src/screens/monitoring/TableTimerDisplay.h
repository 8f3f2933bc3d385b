#pragma once

#include <QLabel>

// The running clock of a table card: the time since the game's start, worked out
// from the given "now" at each refresh, never counted up.
class TableTimerDisplay : public QLabel
{
    Q_OBJECT
public:
    explicit TableTimerDisplay(QWidget *parent = nullptr);

    void setStartedAt(qint64 startedAtMs);
    // Elapsed whole seconds at nowMs.
    qint64 elapsedSeconds(qint64 nowMs) const;
    void refresh(qint64 nowMs);

private:
    qint64 m_startedAtMs = 0;
};
