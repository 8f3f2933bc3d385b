/*
 * Builds the two delegates that paint a table record, one as a desktop row and one as a mobile
 * card. Both factories pair a PaintedRowDelegate with a free paint function, send it through
 * withMuting for the shared actions and the running-game check, and then set their own geometry.
 * The paint functions and the muting check each look the TableModel up from the model index they
 * are handed, so they keep no state of their own. The button width 2 * 32 + 8 is repeated in the
 * columns, the card's text inset and its action area, and has to change in all of them together.
 */
#include "screens/dashboard/tabs/table_control/TableDelegates.h"

#include "core/models/TableModel.h"
#include "core/theme/AppTextStyles.h"
#include "screens/dashboard/tabs/RecordPaint.h"
#include "screens/dashboard/tabs/table_control/TableRules.h"
#include "widgets/AppIcons.h"
#include "widgets/records/PaintedRowDelegate.h"
#include "widgets/records/RecordListModel.h"

#include <QCoreApplication>
#include <QPainter>

namespace {

const QColor kInk(0x1E293B);
const QColor kChipInk(0xDC2626);
const QColor kChipFill(0xFEF2F2);

using TableListModel = RecordListModel<TableModel>;

// QRect::center() rounds down for even sizes, hence the + 1: in a 36 px box at 0 the centre is 17,
// and 17 - 9 + 1 = 9 leaves 9 px on either side of the 18 px icon.
void drawTableIcon(QPainter &p, const QRect &box)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xECFDF5));
    p.drawRoundedRect(QRectF(box), 10, 10);
    const QPixmap icon = AppIcons::pixmap(AppIcons::Name::TableTop, QColor(0x10B981), 18, RecordPaint::dprOf(p));
    p.drawPixmap(box.center().x() - 9 + 1, box.center().y() - 9 + 1, icon);
}

bool muted(const TableActive &active, const QModelIndex &index)
{
    // The order of the tests matters: the id is only dereferenced once it is known to exist, and
    // calling an empty std::function would throw. A missing record, id or callback counts as not
    // muted.
    const TableModel *table = TableListModel::at(index);
    return table && table->id() && active && active(*table->id());
}

void paintRow(const PaintedRowDelegate &, QPainter &p, const QModelIndex &index, const QRect &,
              const QList<QRect> &cells)
{
    const TableModel *table = TableListModel::at(index);
    // Three cells are painted here; the fourth belongs to the actions column set in row(), so the
    // guard asks for the full set of columns.
    if (!table || cells.size() < 4)
        return;
    const QRect info = cells[0];
    drawTableIcon(p, QRect(info.left(), info.center().y() - 18, 36, 36));
    p.setFont(AppTextStyles::font(14, QFont::DemiBold));
    p.setPen(kInk);
    // 48 px is the 36 px icon plus a 12 px gap. The same offset is used on the card.
    const QRect name = info.adjusted(48, 0, 0, 0);
    p.drawText(name, Qt::AlignLeft | Qt::AlignVCenter, RecordPaint::elided(p, table->tableName(), name.width()));
    RecordPaint::pill(p, cells[1], TableRules::minutesText(*table), kChipInk, kChipFill, false, 12);
    RecordPaint::syncState(p, cells[2], table->isSynced());
}

void paintCard(const PaintedRowDelegate &, QPainter &p, const QModelIndex &index, const QRect &content,
               const QList<QRect> &)
{
    const TableModel *table = TableListModel::at(index);
    if (!table)
        return;
    // The right inset keeps text clear of the buttons: 16 + 72 + 12 = 100 px. A content rectangle
    // 300 px wide leaves 300 - 16 - 100 = 184 px, of which the name gets 136.
    const QRect inner = content.adjusted(16, 14, -16 - (2 * 32 + 8) - 12, -14);
    drawTableIcon(p, QRect(inner.left(), inner.top(), 36, 36));
    p.setFont(AppTextStyles::font(15, QFont::DemiBold));
    p.setPen(kInk);
    const QRect name(inner.left() + 48, inner.top(), inner.width() - 48, 36);
    p.drawText(name, Qt::AlignLeft | Qt::AlignVCenter, RecordPaint::elided(p, table->tableName(), name.width()));
    QRect badges(inner.left() + 48, inner.bottom() - 24, inner.width() - 48, 24);
    // Only the value 1 shows as synced; anything else is shown as pending.
    const bool synced = table->isSynced() == 1;
    int w = RecordPaint::pill(p, badges, TableRules::minutesText(*table), kChipInk, kChipFill, false, 11);
    // The width returned by pill() pushes the left edge on by that much plus a 6 px gap. The right
    // edge stays put, so each further pill has less room.
    badges.setLeft(badges.left() + w + 6);
    w = RecordPaint::pill(p, badges, QCoreApplication::translate("TableDelegates", "ACTIVE"), QColor(0x15803D),
                          QColor(0xDCFCE7), false, 11);
    badges.setLeft(badges.left() + w + 6);
    RecordPaint::pill(p, badges,
                      synced ? QCoreApplication::translate("TableDelegates", "✓ Synced")
                             : QCoreApplication::translate("TableDelegates", "⏳ Pending"),
                      synced ? QColor(0x15803D) : QColor(0x92400E), synced ? QColor(0xDCFCE7) : QColor(0xFEF9C3), false,
                      11);
}

// A table with a running game: its buttons are drawn grey.
PaintedRowDelegate *withMuting(PaintedRowDelegate *delegate, TableActive active)
{
    delegate->setActions(tableActions::all());
    // The callback is moved into the lambda, so the delegate owns it. The action number is
    // ignored, which makes edit and delete turn grey together.
    delegate->setActionMuted(
        [active = std::move(active)](const QModelIndex &index, qsizetype) { return muted(active, index); });
    return delegate;
}

} // namespace

RecordRowDelegate *tableDelegates::row(TableActive active, QObject *parent)
{
    PaintedRowDelegate *delegate = withMuting(
        new PaintedRowDelegate(RecordRowDelegate::Style::TableRow, paintRow, parent), std::move(active));
    // The order must match the cell indexes in paintRow: 0 name, 1 minutes, 2 sync state.
    delegate->setColumns(RecordColumns({
        {QCoreApplication::translate("TableDelegates", "IDENTITY / NAME"), 3},
        {QCoreApplication::translate("TableDelegates", "GAME DURATION"), 2},
        {QCoreApplication::translate("TableDelegates", "SYNC"), 2},
        {QCoreApplication::translate("TableDelegates", "ACTIONS"), 0, 2 * 32 + 8, Qt::AlignRight},
    }));
    delegate->setRowHeight(64);
    return delegate;
}

RecordRowDelegate *tableDelegates::card(TableActive active, QObject *parent)
{
    PaintedRowDelegate *delegate = withMuting(new PaintedRowDelegate(RecordRowDelegate::Style::Card, paintCard, parent),
                                              std::move(active));
    delegate->setRowHeight(96);
    // The buttons sit at the card's right, level with its name.
    delegate->setActionArea([](const QRect &content) {
        // Starting 16 px below the top with a height of 32 centres the buttons at 32 px, the same
        // as the name line (14 + 36 / 2). The + 1 offsets QRect::right() being one less than left
        // plus width.
        return QRect(content.right() - 16 - (2 * 32 + 8), content.top() + 16, 2 * 32 + 8 + 1, 32);
    });
    return delegate;
}
