/*
 * Draws an icon button as a rounded tint with the icon centred on it, the tint growing stronger
 * while the button is active.
 */
#include "widgets/records/IBtn.h"

#include <QPainter>

IBtn::IBtn(const QPixmap &icon, const QColor &color, const QString &tooltip, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_color(color)
{
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kSize, kSize);
}

void IBtn::paint(QPainter &p, const QRect &box, const QPixmap &icon, const QColor &color, bool hover)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = color;
    fill.setAlphaF(hover ? 0.18f : 0.08f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(box), 8, 8);
    // A pixmap's size is in device pixels: 36 at ratio 2 covers 18 logical units, so in a box 32
    // wide it starts 7 from the left.
    const QSizeF iconSize = QSizeF(icon.size()) / icon.devicePixelRatio();
    p.drawPixmap(
        QPointF(box.x() + (box.width() - iconSize.width()) / 2.0, box.y() + (box.height() - iconSize.height()) / 2.0),
        icon);
    p.restore();
}

void IBtn::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Keyboard focus and a press count as hover, so the button also stands out without the mouse.
    paint(p, rect(), m_icon, m_color, m_hover || isDown() || hasFocus());
}

void IBtn::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IBtn::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}
