#pragma once

#include <QWidget>

class PulsingDot;

// "LIVE SESSION" on a dark pill with a green dot whose opacity pulses between 0.4
// and 1.0, 1.2 s each way. Every badge on screen follows one shared pulse that
// repaints only the dots, a few times a second, and stops when no badge shows.
class LiveSessionBadge : public QWidget
{
    Q_OBJECT
public:
    explicit LiveSessionBadge(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PulsingDot *m_dot;
};

// The dot itself; public only so the pulse can find its dots.
class PulsingDot : public QWidget
{
    Q_OBJECT
public:
    explicit PulsingDot(const QColor &background, QWidget *parent = nullptr);
    // The dot's opacity at this moment of the shared pulse.
    static qreal currentOpacity();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_background;
    bool m_registered = false;
};
