/*
 * Paints a check box from a single animated value, 0 for off and 1 for on. Both ways of changing
 * the state end in animateTo(), and each step of the animation asks for a repaint, in which fill,
 * outline and tick all follow that value.
 */
#include "widgets/CheckboxCustom.h"

#include "core/theme/AppTheme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

CheckboxCustom::CheckboxCustom(QWidget *parent)
    : QAbstractButton(parent)
    , m_anim(new QVariantAnimation(this))
{
    setCheckable(true);
    setFixedSize(20, 20);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_anim->setDuration(150);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(0.0);
    connect(m_anim, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
}

void CheckboxCustom::checkStateSet()
{
    QAbstractButton::checkStateSet();
    animateTo(isChecked());
}

// Qt does not call checkStateSet() for a change made from within nextCheckState(), so a click has
// to start the animation here.
void CheckboxCustom::nextCheckState()
{
    QAbstractButton::nextCheckState();
    animateTo(isChecked());
}

void CheckboxCustom::animateTo(bool on)
{
    // Starts from the value on show, so a click halfway through turns back from 0.5 without a
    // jump. That way back still takes the full 150 ms.
    const qreal from = m_anim->currentValue().toDouble();
    m_anim->stop();
    m_anim->setStartValue(from);
    m_anim->setEndValue(on ? 1.0 : 0.0);
    m_anim->start();
}

void CheckboxCustom::paintEvent(QPaintEvent *)
{
    const AppColorScheme &c = AppTheme::colors();
    const qreal t = m_anim->currentValue().toDouble();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        p.setOpacity(0.5);

    // The inset is half the 1.5 px pen, which keeps the whole stroke inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QColor fill = c.primary;
    fill.setAlphaF(float(t));
    // Blends each channel from the border colour to the primary one: at 0.5 the outline lies
    // halfway between them.
    const QColor outline = QColor::fromRgbF(c.border.redF() + (c.primary.redF() - c.border.redF()) * float(t),
                                            c.border.greenF() + (c.primary.greenF() - c.border.greenF()) * float(t),
                                            c.border.blueF() + (c.primary.blueF() - c.border.blueF()) * float(t));
    p.setPen(QPen(outline, 1.5));
    p.setBrush(fill);
    p.drawRoundedRect(box, 4, 4);

    if (t > 0) {
        QPainterPath tick;
        tick.moveTo(5.2, 10.2);
        tick.lineTo(8.6, 13.6);
        tick.lineTo(14.8, 6.8);
        QColor white = Qt::white;
        white.setAlphaF(float(t));
        p.setPen(QPen(white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    }
    // Drawn last, so the translucent ring lies over the outline; when disabled, the opacity set
    // above would dim it too.
    if (hasFocus()) {
        QColor ring = c.primary;
        ring.setAlphaF(0.35f);
        p.setPen(QPen(ring, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
}
