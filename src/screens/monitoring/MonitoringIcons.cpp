/*
 * Draws the screen's line icons with QPainter rather than loading them from files. pixmap() sets
 * up a transparent, scaled canvas and a round pen, then draws the shape chosen by name; icon()
 * wraps the result in a QIcon.
 */
#include "screens/monitoring/MonitoringIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace MonitoringIcons {

QPixmap pixmap(Name name, const QColor &color, int size, qreal dpr)
{
    // The pixmap holds size times dpr real pixels but is painted in logical units. At size 18 and
    // dpr 2 it is 36 pixels wide, one grid unit is 0.75 logical units, and the 2-unit pen comes
    // out 3 pixels thick. The ratio must be set before the painter opens.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap's content is undefined until it is filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0); // drawn on a 24-unit grid
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (name) {
    case Name::History: {
        QPainterPath arc;
        // Qt counts angles anticlockwise from three o'clock. The arc runs clockwise from 160 to
        // 200 degrees, leaving a 40 degree gap at the left for the arrowhead. Without arcMoveTo,
        // arcTo would first draw a line from the origin.
        arc.arcMoveTo(QRectF(3, 3, 18, 18), 160);
        arc.arcTo(QRectF(3, 3, 18, 18), 160, -320);
        p.drawPath(arc);
        p.drawPolyline(QPolygonF({QPointF(2.5, 6.5), QPointF(3.6, 10.6), QPointF(7.5, 9.5)}));
        p.drawPolyline(QPolygonF({QPointF(12, 7.5), QPointF(12, 12), QPointF(15, 14)}));
        break;
    }
    case Name::Food:
        p.drawRoundedRect(QRectF(5, 9, 11, 11), 2, 2);
        // drawArc takes sixteenths of a degree, hence the factor 16; this is the right half of a
        // circle, the cup's handle.
        p.drawArc(QRectF(14, 11, 6, 6), -90 * 16, 180 * 16);
        p.drawLine(QPointF(8, 3), QPointF(8, 6));
        p.drawLine(QPointF(12, 3), QPointF(12, 6));
        break;
    case Name::Table:
        p.drawRoundedRect(QRectF(3, 6, 18, 12), 2, 2);
        p.drawEllipse(QPointF(5.5, 8.5), 0.8, 0.8);
        p.drawEllipse(QPointF(18.5, 15.5), 0.8, 0.8);
        p.drawEllipse(QPointF(12, 12), 1.5, 1.5);
        break;
    case Name::Plus:
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case Name::Sync: {
        // Two arcs of 150 degrees leave gaps of 30 between them.
        p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 150 * 16);
        p.drawArc(QRectF(4, 4, 16, 16), 210 * 16, 150 * 16);
        p.drawPolyline(QPolygonF({QPointF(16, 3.5), QPointF(19.2, 7.5), QPointF(15, 8.5)}));
        p.drawPolyline(QPolygonF({QPointF(8, 20.5), QPointF(4.8, 16.5), QPointF(9, 15.5)}));
        break;
    }
    case Name::Keyboard:
        p.drawRoundedRect(QRectF(2, 6, 20, 12), 2, 2);
        for (int i = 0; i < 5; ++i)
            p.drawPoint(QPointF(6 + i * 3, 10));
        p.drawLine(QPointF(8, 14), QPointF(16, 14));
        break;
    case Name::Dashboard:
        p.drawRoundedRect(QRectF(3, 3, 7, 9), 1.5, 1.5);
        p.drawRoundedRect(QRectF(14, 3, 7, 5), 1.5, 1.5);
        p.drawRoundedRect(QRectF(14, 12, 7, 9), 1.5, 1.5);
        p.drawRoundedRect(QRectF(3, 16, 7, 5), 1.5, 1.5);
        break;
    case Name::Receipt:
        // The first point is repeated at the end to close the outline.
        p.drawPolyline(QPolygonF({QPointF(5, 3), QPointF(5, 21), QPointF(8, 19), QPointF(11, 21), QPointF(14, 19),
                                  QPointF(17, 21), QPointF(19, 19), QPointF(19, 3), QPointF(5, 3)}));
        p.drawLine(QPointF(8, 8), QPointF(16, 8));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        break;
    case Name::ArrowRight:
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        p.drawPolyline(QPolygonF({QPointF(13, 6), QPointF(19, 12), QPointF(13, 18)}));
        break;
    }
    return pm;
}

QIcon icon(Name name, const QColor &color, int size)
{
    return QIcon(pixmap(name, color, size));
}

} // namespace MonitoringIcons
