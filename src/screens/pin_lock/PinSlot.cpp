/*
 * Draws one PIN place from its state alone; the digit itself never gets here. setState stores the
 * state and runs the endless spin animation only while verifying, and each animation step asks for
 * a repaint that reads the current angle.
 */
#include "screens/pin_lock/PinSlot.h"

#include "core/theme/AppTheme.h"

#include <QPainter>
#include <QVariantAnimation>

PinSlot::PinSlot(QWidget *parent)
    : QWidget(parent)
    , m_spin(new QVariantAnimation(this))
{
    setFixedSize(60, 70);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(900);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void PinSlot::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (state == State::Verifying)
        m_spin->start();
    else
        m_spin->stop();
    update();
}

void PinSlot::paintEvent(QPaintEvent *)
{
    const QColor green = AppTheme::colors().primary;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset leaves room for half of the widest pen, 2 px, which would otherwise be cut off at
    // the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);

    QColor fill = Qt::white;
    QColor outline(0xE2E8F0);
    qreal width = 1.5;
    switch (m_state) {
    case State::Next:
        fill = green;
        fill.setAlphaF(0.06);
        // Mixes 6 % green into white by hand for an opaque tint: a channel at 0 becomes 0.94, one
        // at 1 stays 1.
        fill = QColor::fromRgbF(1 - (1 - fill.redF()) * 0.06, 1 - (1 - fill.greenF()) * 0.06,
                                1 - (1 - fill.blueF()) * 0.06);
        outline = green;
        width = 2;
        break;
    case State::Filled:
    case State::Verifying:
        outline = green;
        outline.setAlphaF(0.5);
        break;
    case State::Empty:
        break;
    }
    p.setPen(QPen(outline, width));
    p.setBrush(fill);
    p.drawRoundedRect(box, 14, 14);

    if (m_state == State::Filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(green);
        p.drawEllipse(box.center(), 8, 8);
    } else if (m_state == State::Verifying) {
        p.setPen(QPen(green, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QRectF arc(box.center().x() - 9, box.center().y() - 9, 18, 18);
        // Angles count in sixteenths of a degree, counter-clockwise from three o'clock, so the
        // minus sign turns the three-quarter arc clockwise.
        p.drawArc(arc, int(-m_spin->currentValue().toDouble() * 16), 270 * 16);
    }
}
