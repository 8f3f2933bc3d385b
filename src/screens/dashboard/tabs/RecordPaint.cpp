/*
 * Paints the recurring pieces of a record row: sync state, pill, icon tile and two-line name. The
 * painting functions change the painter's pen, brush or font and do not restore them, so a caller
 * must set its own before drawing on. elided() measures with the painter's current font, which
 * therefore has to be set before the text is cut.
 */
#include "screens/dashboard/tabs/RecordPaint.h"

#include "core/theme/AppTextStyles.h"
#include "widgets/AppIcons.h"

#include <QCoreApplication>
#include <QPainter>

namespace RecordPaint {

void syncState(QPainter &p, const QRect &cell, int isSynced)
{
    // Values other than 1 and 2 count as pending.
    const bool synced = isSynced == 1;
    const bool refused = isSynced == 2;
    const QColor state = synced ? QColor(0x22C55E) : refused ? QColor(0xEF4444) : QColor(0xF59E0B);
    p.setPen(Qt::NoPen);
    p.setBrush(state);
    p.drawEllipse(QRectF(cell.left(), cell.center().y() - 3.5, 7, 7));
    p.setPen(state);
    p.setFont(AppTextStyles::font(13, QFont::Medium));
    // The text starts 14 px in, which leaves 7 px after the 7 px dot.
    p.drawText(cell.adjusted(14, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               synced    ? QCoreApplication::translate("RecordPaint", "Synced")
               : refused ? QCoreApplication::translate("RecordPaint", "Refused")
                         : QCoreApplication::translate("RecordPaint", "Pending"));
}

int pill(QPainter &p, const QRect &box, const QString &text, const QColor &ink, const QColor &fill, bool alignRight,
         int fontPx)
{
    p.setFont(AppTextStyles::font(fontPx, QFont::Bold, 0.3));
    // Adds 9 px on each side of the text but never exceeds the box: a 40 px text gives 58 px, or
    // 50 in a box of 50, where the text is then cut to 44.
    const int w = qMin(box.width(), p.fontMetrics().horizontalAdvance(text) + 18);
    // QRect::right() is left + width - 1, hence the + 1. In a box from 0 with width 100, a 60 px
    // pill starts at 99 + 1 - 60 = 40.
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

QPixmap cachedIcon(IconCache &cache, int key, qreal dpr, const std::function<QPixmap()> &draw)
{
    // The density is stored as a whole number, 1.25 as 125, so it can be part of a hash key.
    // Colour is not in the key: icons that differ in colour need different key values.
    const QPair<int, int> k(key, int(dpr * 100));
    auto it = cache.find(k);
    if (it == cache.end())
        it = cache.insert(k, draw());
    return *it;
}

void iconTile(QPainter &p, const QRect &box, const QColor &fill, const QPixmap &icon, bool round)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    if (round)
        p.drawEllipse(box);
    else
        p.drawRoundedRect(QRectF(box), 10, 10);
    // QRect::center() rounds down for even sizes, which the + 1 makes up for. In a 40 px tile from
    // 0 the centre is 19, so the 18 px icon starts at 11 and has 11 px on both sides.
    p.drawPixmap(box.center().x() - 9 + 1, box.center().y() - 9 + 1, icon);
}

void nameOverCode(QPainter &p, const QString &name, const QString &code, const QRect &box)
{
    p.setFont(AppTextStyles::font(14, QFont::DemiBold));
    p.setPen(QColor(0x1E293B));
    // The name's box ends where the code's begins: from 19 above the centre it is 20 high, and the
    // code starts 2 below.
    p.drawText(QRect(box.left(), box.center().y() - 19, box.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
               elided(p, name, box.width()));
    p.setFont(AppTextStyles::font(12));
    p.setPen(QColor(0x94A3B8));
    p.drawText(QRect(box.left(), box.center().y() + 2, box.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
               elided(p, code, box.width()));
}

QList<RowAction> editAndDelete(const QString &editId, const QString &removeId)
{
    // The icons are closures, so they are drawn later in the colour and density asked for.
    return {
        {editId, [](const QColor &c, qreal dpr) { return AppIcons::pixmap(AppIcons::Name::Pencil, c, 17, dpr); },
         QColor(0x3B82F6), QCoreApplication::translate("RecordPaint", "Edit")},
        {removeId, [](const QColor &c, qreal dpr) { return AppIcons::pixmap(AppIcons::Name::Trash, c, 17, dpr); },
         QColor(0xEF4444), QCoreApplication::translate("RecordPaint", "Delete")},
    };
}

} // namespace RecordPaint

QList<RowAction> editDeleteActions::all()
{
    return RecordPaint::editAndDelete(edit, remove);
}
