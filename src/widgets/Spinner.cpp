/*
 * Draws an arc whose angle comes from a looping animation; its ticks request repaints, and the
 * show and hide events start and stop it.
 */
#include "widgets/Spinner.h"

#include <QPainter>
#include <QVariantAnimation>

Spinner::Spinner(const QColor &color, int size, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_spin(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("spinner"));
    setFixedSize(size, size);
    m_spin->setStartValue(0);
    m_spin->setEndValue(360);
    m_spin->setDuration(900);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A tenth of the width but at least 2 px: 2.8 at size 28. Insetting the arc by this much keeps
    // the stroke inside the widget.
    const qreal pen = std::max(2.0, width() / 10.0);
    p.setPen(QPen(m_color, pen, Qt::SolidLine, Qt::RoundCap));
    const QRectF r = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // drawArc() takes sixteenths of a degree and counts counter-clockwise, so the minus sign makes
    // the arc turn clockwise.
    p.drawArc(r, -m_spin->currentValue().toInt() * 16, 270 * 16);
}

void Spinner::showEvent(QShowEvent *)
{
    m_spin->start();
}

void Spinner::hideEvent(QHideEvent *)
{
    m_spin->stop();
}
