/*
 * Paints one game history ticket per row, either as a table row or as a mobile card. Both
 * paintContent methods find the ticket behind the index, draw nothing when there is none, take its
 * GameModel once and lay out everything with fixed pixel offsets. Dates, times and amounts come as
 * texts from HistoryFilter, and table names from the function given to the constructor. Painting
 * is const, so the icon cache that each delegate passes to the helpers here is mutable.
 */
#include "screens/dashboard/tabs/history/HistoryDelegates.h"

#include "core/theme/AppTextStyles.h"
#include "providers/GameHistoryIndex.h"
#include "screens/dashboard/tabs/RecordPaint.h"
#include "screens/dashboard/tabs/history/HistoryFilter.h"
#include "widgets/AppIcons.h"
#include "widgets/records/RecordListModel.h"

#include <QCoreApplication>
#include <QPainter>

namespace {

// The colours are plain 0xRRGGBB values: this QColor constructor ignores the alpha byte, so they
// come out opaque.
const QColor kInk(0x1E293B);
const QColor kGrey(0x64748B);
const QColor kGreen(0x10B981);

enum IconKey { CheckIcon = 1, CalendarIcon, TimerIcon };

// The pointer is borrowed from the model's entry, so use it only within the current paint and do
// not store it. Null means that the index has no record or that the record is an empty pointer.
const GameHistoryIndex::Ticket *ticketAt(const QModelIndex &index)
{
    const auto *ptr = RecordListModel<GameHistoryIndex::TicketPtr>::at(index);
    return ptr ? ptr->get() : nullptr;
}

// The cache key is the icon and the pixel ratio in hundredths, so 1.25 becomes 125 and a screen
// with another ratio gets its own sharp pixmap. Size and colour are not in the key because each
// icon has just one of both; an icon needed in a second colour needs a second IconKey.
QPixmap icon(QHash<QPair<int, int>, QPixmap> &cache, IconKey key, qreal dpr)
{
    const QPair<int, int> k(key, int(dpr * 100));
    auto it = cache.find(k);
    if (it == cache.end()) {
        QPixmap pixmap;
        // The last branch takes every remaining key as the stopwatch, so a new IconKey needs its
        // own branch before it.
        if (key == CheckIcon)
            pixmap = AppIcons::pixmap(AppIcons::Name::Check, kGreen, 16, dpr);
        else if (key == CalendarIcon)
            pixmap = AppIcons::pixmap(AppIcons::Name::Calendar, QColor(0x94A3B8), 13, dpr);
        else
            pixmap = AppIcons::pixmap(AppIcons::Name::Stopwatch, QColor(0x94A3B8), 13, dpr);
        it = cache.insert(k, pixmap);
    }
    return *it;
}

void checkTile(QPainter &p, QHash<QPair<int, int>, QPixmap> &cache, const QRect &box, qreal dpr)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xECFDF5));
    p.drawRoundedRect(QRectF(box), 8, 8);
    // QRect::center() rounds down for an even size, which the +1 makes up for. In a 30 pixel box
    // at 0 the centre is 14, so the 16 pixel check starts at 7 and leaves 7 on both sides.
    p.drawPixmap(box.center().x() - 8 + 1, box.center().y() - 8 + 1, icon(cache, CheckIcon, dpr));
}

// Each side is formatted on its own, so a game without an end time reads like "2:05 PM - --".
QString times(const GameModel &row)
{
    return HistoryFilter::listTime(row.startTime()) + QStringLiteral(" - ") + HistoryFilter::listTime(row.endTime());
}

// A missing total price is shown as 0, the same as a real zero.
QString money(const GameModel &row)
{
    return QStringLiteral("PKR ") + HistoryFilter::whole(row.totalPrice().value_or(0));
}

} // namespace

// The ids are the constants from the header, so whoever handles an action must compare with those
// and not with the translated labels. The icons are functions because colour and pixel ratio are
// known only when they are drawn.
QList<RowAction> historyActions::all()
{
    return {
        {details, [](const QColor &c, qreal dpr) { return AppIcons::pixmap(AppIcons::Name::Eye, c, 17, dpr); },
         QColor(0x3B82F6), QCoreApplication::translate("HistoryDelegates", "Details")},
        {remove, [](const QColor &c, qreal dpr) { return AppIcons::pixmap(AppIcons::Name::Trash, c, 17, dpr); },
         QColor(0xEF4444), QCoreApplication::translate("HistoryDelegates", "Delete")},
    };
}

HistoryRowDelegate::HistoryRowDelegate(TableNameOf nameOf, QObject *parent)
    : RecordRowDelegate(Style::TableRow, parent)
    , m_nameOf(std::move(nameOf))
{
    // paintContent picks its cells by position, so moving, adding or removing a column here means
    // changing the cell numbers there. The fixed ACTION width comes to 2 * 32 + 8 + 8 = 80.
    setColumns(RecordColumns({
        {tr("TABLE / TYPE"), 3},
        {tr("MODE"), 1},
        {tr("DURATION"), 3},
        {tr("SESSION TOTAL"), 2},
        {tr("DATE"), 2},
        {tr("STATUS"), 2},
        {tr("SYNC"), 2},
        {tr("ACTION"), 0, 2 * 32 + 8 + 8, Qt::AlignHCenter},
    }));
    setActions(historyActions::all());
    // The two-line cells reach from 19 above the centre to 18 below it, 38 pixels in all, which
    // fits in 64 with room to spare.
    setRowHeight(64);
}

void HistoryRowDelegate::paintContent(QPainter &p, const QStyleOptionViewItem &, const QModelIndex &index,
                                      const QRect &, const QList<QRect> &cells) const
{
    const auto *ticket = ticketAt(index);
    // Eight cells are the columns set in the constructor; the check keeps the fixed cell numbers
    // below within the list. The eighth, ACTION, is not drawn here.
    if (!ticket || cells.size() < 8)
        return;
    const GameModel row = ticket->row();
    const qreal dpr = RecordPaint::dprOf(p);

    // TABLE / TYPE
    QRect info = cells[0];
    checkTile(p, m_icons, QRect(info.left(), info.center().y() - 15, 30, 30), dpr);
    // The text starts after the 30 pixel tile and a gap of 10.
    info.adjust(40, 0, 0, 0);
    const QRect top(info.left(), info.center().y() - 19, info.width(), 18);
    // Stays 0 without a ticket id, so the name then starts at the left edge; otherwise it is the
    // chip's width plus a gap of 6.
    int x = 0;
    if (row.ticketId())
        x = RecordPaint::pill(p, top, QStringLiteral("T#%1").arg(*row.ticketId()), QColor(0x2563EB), QColor(0xEFF6FF),
                              false, 10)
            + 6;
    // The font is set before the text is elided, because the width of the text depends on it. The
    // same order holds for the cells below.
    p.setFont(AppTextStyles::font(14, QFont::DemiBold));
    p.setPen(kInk);
    const QRect name = top.adjusted(x, 0, 0, 0);
    p.drawText(name, Qt::AlignLeft | Qt::AlignVCenter, RecordPaint::elided(p, m_nameOf(row.tableId()), name.width()));
    p.setFont(AppTextStyles::font(12));
    p.setPen(kGrey);
    const QRect type(info.left(), info.center().y() + 2, info.width(), 17);
    p.drawText(type, Qt::AlignLeft | Qt::AlignVCenter, RecordPaint::elided(p, row.gameType(), type.width()));

    // MODE
    RecordPaint::pill(p, QRect(cells[1].left(), cells[1].center().y() - 10, cells[1].width(), 20), row.playerMode(),
                      QColor(0x475569), QColor(0xF1F5F9));

    // DURATION
    p.setFont(AppTextStyles::font(13, QFont::Medium));
    p.setPen(kInk);
    const QRect d1(cells[2].left(), cells[2].center().y() - 19, cells[2].width(), 18);
    p.drawText(d1, Qt::AlignLeft | Qt::AlignVCenter, RecordPaint::elided(p, times(row), d1.width()));
    p.setFont(AppTextStyles::font(12));
    p.setPen(kGrey);
    const QRect d2(cells[2].left(), cells[2].center().y() + 2, cells[2].width(), 17);
    p.drawText(d2, Qt::AlignLeft | Qt::AlignVCenter,
               RecordPaint::elided(p, QStringLiteral("( ") + row.durationDisplay() + QStringLiteral(" )"), d2.width()));

    // SESSION TOTAL
    p.setFont(AppTextStyles::font(14, QFont::Bold));
    p.setPen(kInk);
    p.drawText(cells[3], Qt::AlignLeft | Qt::AlignVCenter, RecordPaint::elided(p, money(row), cells[3].width()));

    // DATE
    p.setFont(AppTextStyles::font(13));
    p.setPen(QColor(0x475569));
    p.drawText(cells[4], Qt::AlignLeft | Qt::AlignVCenter,
               RecordPaint::elided(p, HistoryFilter::displayDate(row), cells[4].width()));

    // STATUS
    const bool paid = row.status() == QLatin1String("paid");
    // Only the exact lower-case "paid" counts as paid; any other status text is shown as UNPAID.
    RecordPaint::pill(p, QRect(cells[5].left(), cells[5].center().y() - 10, cells[5].width(), 20),
                      paid ? tr("PAID") : tr("UNPAID"), paid ? QColor(0x047857) : QColor(0xB45309),
                      paid ? QColor(0xD1FAE5) : QColor(0xFEF3C7));

    // SYNC
    RecordPaint::syncState(p, cells[6], row.serverId().has_value() ? 1 : 0);
}

HistoryCardDelegate::HistoryCardDelegate(TableNameOf nameOf, QObject *parent)
    : RecordRowDelegate(Style::Card, parent)
    , m_nameOf(std::move(nameOf))
{
    // paintContent uses 128 of this height: 14 of padding, 100 down to the end of the last line
    // (46 + 36 + 18) and 14 of padding again. Change the offsets there together with this number.
    setRowHeight(136);
}

void HistoryCardDelegate::paintContent(QPainter &p, const QStyleOptionViewItem &, const QModelIndex &index,
                                       const QRect &content, const QList<QRect> &) const
{
    const auto *ticket = ticketAt(index);
    if (!ticket)
        return;
    const GameModel row = ticket->row();
    const qreal dpr = RecordPaint::dprOf(p);
    const QRect inner = content.adjusted(16, 14, -16, -14);

    checkTile(p, m_icons, QRect(inner.left(), inner.top() + 2, 34, 34), dpr);
    p.setFont(AppTextStyles::font(15, QFont::Bold));
    p.setPen(kInk);
    const QString amount = money(row);
    // The amount is measured first and drawn in full; the name and type get what is left and are
    // elided.
    const int amountWidth = p.fontMetrics().horizontalAdvance(amount);
    // QRect::right() is the last pixel inside, hence the +1: with right at 300 and a width of 60
    // the box runs from 240 to 300.
    p.drawText(QRect(inner.right() - amountWidth, inner.top(), amountWidth + 1, 20), Qt::AlignRight | Qt::AlignVCenter,
               amount);
    const int textLeft = inner.left() + 46;
    // With inner from 16 to 343 and an amount 60 wide, the text starts at 62 and gets 343 - 60 -
    // 12 - 62 = 209 pixels.
    const int textWidth = inner.right() - amountWidth - 12 - textLeft;
    p.setFont(AppTextStyles::font(14, QFont::DemiBold));
    const bool local = !row.serverId();
    // A ticket without a server id gives up 52 pixels of its name for the chip, so 209 becomes
    // 157.
    const int chip = local ? 52 : 0;
    const QString name = RecordPaint::elided(p, m_nameOf(row.tableId()), textWidth - chip);
    p.drawText(QRect(textLeft, inner.top(), textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, name);
    // The chip follows the name as elided, so this measurement needs the name's font still set on
    // the painter.
    if (local)
        RecordPaint::pill(p, QRect(textLeft + p.fontMetrics().horizontalAdvance(name) + 6, inner.top() + 1, 60, 18),
                          tr("LOCAL"), QColor(0xB45309), QColor(0xFEF3C7), false, 10);
    p.setFont(AppTextStyles::font(12));
    p.setPen(kGrey);
    p.drawText(QRect(textLeft, inner.top() + 20, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
               RecordPaint::elided(p, row.gameType(), textWidth));

    // The type line ends at 38, which leaves 8 above the divider; both lines below are placed from
    // it.
    const int dividerY = inner.top() + 46;
    p.setPen(QColor(0xE2E8F0));
    p.drawLine(inner.left(), dividerY, inner.right(), dividerY);

    const QRect line2(inner.left(), dividerY + 8, inner.width(), 20);
    // The pill's width depends on its text, so the times start 10 after it and lose the same
    // amount from their width.
    const int modeWidth = RecordPaint::pill(p, line2, row.playerMode(), QColor(0x475569), QColor(0xF1F5F9));
    p.setFont(AppTextStyles::font(13, QFont::Medium));
    p.setPen(kInk);
    p.drawText(line2.adjusted(modeWidth + 10, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
               RecordPaint::elided(p, times(row), line2.width() - modeWidth - 10));

    const QRect line3(inner.left(), dividerY + 36, inner.width(), 18);
    p.drawPixmap(line3.left(), line3.center().y() - 6, icon(m_icons, CalendarIcon, dpr));
    p.setFont(AppTextStyles::font(12));
    p.setPen(kGrey);
    // Drawn without eliding, since displayDate gives a short text: a date, "--" or at most 10
    // characters. Its width places the stopwatch: a date 70 wide puts it at 18 + 70 + 18 = 106
    // from the left, and the duration 18 further on.
    const QString date = HistoryFilter::displayDate(row);
    p.drawText(line3.adjusted(18, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, date);
    const int after = line3.left() + 18 + p.fontMetrics().horizontalAdvance(date) + 18;
    p.drawPixmap(after, line3.center().y() - 6, icon(m_icons, TimerIcon, dpr));
    p.drawText(QRect(after + 18, line3.top(), inner.right() - after - 18, line3.height()),
               Qt::AlignLeft | Qt::AlignVCenter, row.durationDisplay());
}
