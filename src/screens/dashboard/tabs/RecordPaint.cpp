#include "screens/dashboard/tabs/RecordPaint.h"

#include "core/theme/AppTextStyles.h"

#include <QPainter>

namespace RecordPaint {

void syncState(QPainter &p, const QRect &cell, bool synced)
{
    const QColor state = synced ? QColor(0x22C55E) : QColor(0xF59E0B);
    p.setPen(Qt::NoPen);
    p.setBrush(state);
    p.drawEllipse(QRectF(cell.left(), cell.center().y() - 3.5, 7, 7));
    p.setPen(state);
    p.setFont(AppTextStyles::font(13, QFont::Medium));
    p.drawText(cell.adjusted(14, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               synced ? QStringLiteral("Synced") : QStringLiteral("Pending"));
}

int pill(QPainter &p, const QRect &box, const QString &text, const QColor &ink, const QColor &fill, bool alignRight,
         int fontPx)
{
    p.setFont(AppTextStyles::font(fontPx, QFont::Bold, 0.3));
    const int w = qMin(box.width(), p.fontMetrics().horizontalAdvance(text) + 18);
    const QRect r(alignRight ? box.right() + 1 - w : box.left(), box.center().y() - 11, w, 22);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(r), 11, 11);
    p.setPen(ink);
    p.drawText(r, Qt::AlignCenter, elided(p, text, r.width() - 6));
    return w;
}

QString elided(const QPainter &p, const QString &text, int width)
{
    return p.fontMetrics().elidedText(text, Qt::ElideRight, qMax(0, width));
}

qreal dprOf(const QPainter &p)
{
    return p.device() ? p.device()->devicePixelRatioF() : 1.0;
}

} // namespace RecordPaint
