/*
 * Paints two outline icons into transparent pixmaps. Each takes a canvas, scales the painter so
 * that 24 units fill the requested size and then draws in grid units, so shapes and stroke width
 * grow together.
 */
#include "screens/monitoring/ReceiptIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace ReceiptIcons {
namespace {

// Both icons are drawn on a 24-unit grid, like the program's other line icons.
QPixmap canvas(int size, qreal dpr)
{
    // At size 16 and dpr 2 the pixmap holds 32 x 32 pixels but measures 16 x 16 to the painter,
    // which is why the scale below uses size alone.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    // A new QPixmap has undefined content until it is filled.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPen pen(const QColor &color)
{
    QPen p(color, 2.0);
    p.setCapStyle(Qt::RoundCap);
    p.setJoinStyle(Qt::RoundJoin);
    return p;
}

} // namespace

QPixmap receipt(const QColor &color, int size, qreal dpr)
{
    QPixmap pixmap = canvas(size, dpr);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    p.setPen(pen(color));
    QPainterPath paper;
    paper.moveTo(5, 3);
    paper.lineTo(19, 3);
    paper.lineTo(19, 21);
    // The lower edge zigzags between y = 21 and y = 19.5, like torn paper.
    paper.lineTo(16.5, 19.5);
    paper.lineTo(14, 21);
    paper.lineTo(12, 19.5);
    paper.lineTo(10, 21);
    paper.lineTo(7.5, 19.5);
    paper.lineTo(5, 21);
    paper.closeSubpath();
    p.drawPath(paper);
    p.drawLine(QPointF(8.5, 8), QPointF(15.5, 8));
    p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
    p.drawLine(QPointF(8.5, 16), QPointF(12.5, 16));
    return pixmap;
}

QPixmap printer(const QColor &color, int size, qreal dpr)
{
    QPixmap pixmap = canvas(size, dpr);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    p.setPen(pen(color));
    p.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(6, 3), QPointF(18, 3), QPointF(18, 9)}));
    QPainterPath body;
    body.addRoundedRect(QRectF(3, 9, 18, 8), 2, 2);
    p.drawPath(body);
    p.fillRect(QRectF(6, 14, 12, 7), Qt::transparent);
    p.drawRect(QRectF(6, 14, 12, 7));
    // The round cap of the 2-unit pen turns this point into a visible dot.
    p.drawPoint(QPointF(17.5, 12));
    return pixmap;
}

} // namespace ReceiptIcons
