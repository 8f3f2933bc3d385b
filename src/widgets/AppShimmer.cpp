/*
 * Runs one endless 0-to-1 animation and turns its value into a gradient that the ShimmerBox
 * children can paint with. Each new value repaints those boxes, and brushFor() places the band for
 * the box that asks. Hiding the widget stops the animation; showing it starts it again unless
 * setRunning(false) was called.
 */
#include "widgets/AppShimmer.h"

#include "core/theme/AppColorScheme.h"
#include "widgets/ShimmerBox.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QVBoxLayout>
#include <QVariantAnimation>

AppShimmer::AppShimmer(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_sweep(new QVariantAnimation(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
    m_sweep->setStartValue(0.0);
    m_sweep->setEndValue(1.0);
    m_sweep->setDuration(1400);
    m_sweep->setEasingCurve(QEasingCurve::InOutSine);
    m_sweep->setLoopCount(-1);
    connect(m_sweep, &QVariantAnimation::valueChanged, this, &AppShimmer::repaintBoxes);
}

qreal AppShimmer::phase() const
{
    return m_sweep->currentValue().toDouble();
}

void AppShimmer::setPhase(qreal phase)
{
    m_sweep->setCurrentTime(int(phase * m_sweep->duration()));
    repaintBoxes();
}

void AppShimmer::setRunning(bool running)
{
    m_running = running;
    // Pausing keeps the band where it is. A hidden widget only remembers the wish to run, and
    // showEvent() acts on it.
    if (!running)
        m_sweep->pause();
    else if (isVisible())
        m_sweep->start();
}

void AppShimmer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_running && m_sweep->state() != QAbstractAnimation::Running)
        m_sweep->start();
}

void AppShimmer::hideEvent(QHideEvent *event)
{
    m_sweep->stop();
    QWidget::hideEvent(event);
}

void AppShimmer::repaintBoxes()
{
    for (ShimmerBox *box : findChildren<ShimmerBox *>())
        box->update();
}

QBrush AppShimmer::brushFor(const QWidget *box) const
{
    // The band is one width wide and its centre travels from half a width before
    // the left edge to half a width past the right edge.
    const qreal w = qMax(1, width());
    // With a width of 400 the centre runs from -200 to 600, so the band is just outside at both
    // ends and the restart does not show. Subtracting the box's own x makes all boxes share one
    // band; mapTo() needs the box to be a descendant.
    const qreal centre = -w / 2 + phase() * 2 * w;
    const qreal offset = box->mapTo(this, QPoint(0, 0)).x();
    QLinearGradient g(centre - w / 2 - offset, 0, centre + w / 2 - offset, 0);
    g.setColorAt(0, AppColors::lightLine);
    g.setColorAt(0.5, AppColors::shimmerHighlight);
    g.setColorAt(1, AppColors::lightLine);
    g.setSpread(QGradient::PadSpread);
    return QBrush(g);
}
