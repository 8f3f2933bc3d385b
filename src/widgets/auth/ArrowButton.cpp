/*
 * Lets PrimaryButton paint itself, then adds an arrow after the label unless the button is busy.
 */
#include "widgets/auth/ArrowButton.h"

#include "widgets/AppIcons.h"

#include <QPainter>

void ArrowButton::paintEvent(QPaintEvent *event)
{
    PrimaryButton::paintEvent(event);
    if (isBusy())
        return;
    QPainter p(this);
    const int textWidth = QFontMetrics(font()).horizontalAdvance(text());
    // The centred label ends at (width + textWidth) / 2: with 300 and 100 that is 200, so the
    // arrow starts at 210.
    const int x = (width() + textWidth) / 2 + 10;
    QColor ink = Qt::white;
    if (!isEnabled())
        ink.setAlphaF(0.6f);
    p.drawPixmap(x, (height() - 18) / 2, AppIcons::pixmap(AppIcons::Name::ArrowRight, ink, 18, devicePixelRatioF()));
}
