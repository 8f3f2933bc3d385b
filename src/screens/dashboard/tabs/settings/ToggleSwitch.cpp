/*
 * Paints a two-state switch on top of QAbstractButton, which keeps the checked state and handles
 * clicks, keys and focus.
 */
#include "screens/dashboard/tabs/settings/ToggleSwitch.h"

#include <QPainter>

ToggleSwitch::ToggleSwitch(QWidget *parent)
    : QAbstractButton(parent)
{
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void ToggleSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(isChecked() ? QColor(0x10B981) : QColor(0xCBD5E1));
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // At 46 by 26 the inset track is 44 by 24, so the knob is 18 across and starts at x 4 when off
    // and 24 when on.
    const qreal d = track.height() - 6;
    const qreal x = isChecked() ? track.right() - 3 - d : track.left() + 3;
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 3, d, d));
    if (hasFocus()) {
        p.setPen(QPen(QColor(0x10B981), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
    }
}
