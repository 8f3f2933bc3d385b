/*
 * Shows elapsed game time as a label; refresh() computes it from the stored start and the time
 * passed in, so a missed tick leaves no error.
 */
#include "screens/monitoring/TableTimerDisplay.h"

#include "core/theme/AppTextStyles.h"
#include "core/format/MonitoringText.h"

TableTimerDisplay::TableTimerDisplay(QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("timerDisplay"));
    setFont(AppTextStyles::font(42, QFont::Bold));
    setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    setAlignment(Qt::AlignCenter);
    setText(monitoringText::clock(0));
}

void TableTimerDisplay::setStartedAt(qint64 startedAtMs)
{
    m_startedAtMs = startedAtMs;
}

qint64 TableTimerDisplay::elapsedSeconds(qint64 nowMs) const
{
    // Started at 10000, a now of 12999 gives 2; a now before the start gives 0.
    return std::max<qint64>(0, (nowMs - m_startedAtMs) / 1000);
}

void TableTimerDisplay::refresh(qint64 nowMs)
{
    const QString text = monitoringText::clock(elapsedSeconds(nowMs));
    if (text != this->text())
        setText(text);
}
