/*
 * Paints expenses as table rows or mobile cards and builds the delegate for each form. Both forms
 * find their expense through the list model, take the amount and date texts from ExpenseLedger and
 * share the receipt tile and the date drawing. Icons go through the delegate's cache. The buttons
 * are not painted here; the card works out their places itself, with margins that have to agree
 * with its painting and its height.
 */
#include "screens/dashboard/tabs/expenses/ExpenseDelegates.h"

#include "core/theme/AppTextStyles.h"
#include "screens/dashboard/tabs/RecordPaint.h"
#include "screens/dashboard/tabs/expenses/ExpenseLedger.h"
#include "screens/dashboard/tabs/expenses/ExpensesListModel.h"
#include "widgets/AppIcons.h"
#include "widgets/records/IBtn.h"
#include "widgets/records/PaintedRowDelegate.h"

#include <QCoreApplication>
#include <QPainter>

namespace {

const QColor kInk(0x1E293B);
const QColor kSlate(0x94A3B8);

// Keys into the delegate's icon cache; a picture with another colour or size needs a new key.
enum IconKey { ReceiptIcon = 1, CalendarIcon };

// Null for an index of another model class or a row out of range, so callers must test it before
// painting. The pointer leads into the model's list and is good only until the products of that
// list, the expenses, are replaced.
const ExpenseModel *expenseAt(const QModelIndex &index)
{
    const auto *model = qobject_cast<const ExpensesListModel *>(index.model());
    if (!model || index.row() < 0 || index.row() >= model->rowCount())
        return nullptr;
    return &model->expense(index.row());
}

QPixmap cachedIcon(RecordPaint::IconCache &cache, IconKey key, qreal dpr)
{
    return RecordPaint::cachedIcon(cache, key, dpr, [key, dpr] {
        // Any key other than ReceiptIcon gives the calendar, so a third key needs a branch of its
        // own here.
        return key == ReceiptIcon ? AppIcons::pixmap(AppIcons::Name::ReceiptTorn, QColor(0xEF4444), 18, dpr)
                                  : AppIcons::pixmap(AppIcons::Name::Calendar, kSlate, 14, dpr);
    });
}

void drawReceiptTile(QPainter &p, RecordPaint::IconCache &cache, const QRect &box, qreal dpr)
{
    RecordPaint::iconTile(p, box, QColor(0xFEF2F2), cachedIcon(cache, ReceiptIcon, dpr));
}

// Calendar icon and the date; answers the width used.
int drawDate(QPainter &p, RecordPaint::IconCache &cache, const QString &stored, const QRect &box, qreal dpr)
{
    // The 14 px icon is centred by the 7 px offset, and the text starts 20 px in, after a 6 px
    // gap.
    p.drawPixmap(box.left(), box.center().y() - 7, cachedIcon(cache, CalendarIcon, dpr));
    p.setFont(AppTextStyles::font(13));
    p.setPen(QColor(0x475569));
    const QString text = ExpenseLedger::dateText(stored);
    const QRect textBox = box.adjusted(20, 0, 0, 0);
    p.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, RecordPaint::elided(p, text, textBox.width()));
    // Counts the full text, even when an elided one was drawn. The font set above must still be in
    // force for this measurement.
    return 20 + p.fontMetrics().horizontalAdvance(text);
}

// Space between the card's stacked buttons. cardActionRects and the card's row height both use it
// and must stay in step.
constexpr int kGap = 8;

} // namespace

// The cells follow the column order set in row(). The fifth is checked for but not painted, as it
// belongs to the buttons.
static void paintRow(const PaintedRowDelegate &delegate, QPainter &p, const QModelIndex &index, const QRect &,
                     const QList<QRect> &cells)
{
    const ExpenseModel *expense = expenseAt(index);
    if (!expense || cells.size() < 5)
        return;
    const qreal dpr = RecordPaint::dprOf(p);

    const QRect info = cells[0];
    drawReceiptTile(p, delegate.icons(), QRect(info.left(), info.center().y() - 18, 36, 36), dpr);
    p.setFont(AppTextStyles::font(14, QFont::DemiBold));
    p.setPen(kInk);
    const QRect name = info.adjusted(48, 0, 0, 0);
    p.drawText(name, Qt::AlignLeft | Qt::AlignVCenter, RecordPaint::elided(p, expense->name(), name.width()));

    p.setFont(AppTextStyles::font(14, QFont::DemiBold));
    p.setPen(QColor(0xDC2626));
    p.drawText(cells[1], Qt::AlignLeft | Qt::AlignVCenter,
               RecordPaint::elided(p, ExpenseLedger::amountText(expense->cost()), cells[1].width()));

    drawDate(p, delegate.icons(), expense->date(), cells[2], dpr);

    RecordPaint::syncState(p, cells[3], expense->isSynced());
}

// Stacks two buttons at the right edge, centred in height. With 32 px buttons the block is 2 * 32
// + 8 = 72 px high, so around a centre at y = 50 the first starts at 14 and the second at 54. The
// margins must match those in paintCard.
static QList<QRect> cardActionRects(const PaintedRowDelegate &delegate, const QRect &rowRect)
{
    const QRect inner = delegate.contentRect(rowRect).adjusted(16, 14, -16, -14);
    const int x = inner.right() + 1 - IBtn::kSize;
    const int top = inner.center().y() - (2 * IBtn::kSize + kGap) / 2;
    return {QRect(x, top, IBtn::kSize, IBtn::kSize), QRect(x, top + IBtn::kSize + kGap, IBtn::kSize, IBtn::kSize)};
}

static void paintCard(const PaintedRowDelegate &delegate, QPainter &p, const QModelIndex &index, const QRect &content,
                      const QList<QRect> &)
{
    const ExpenseModel *expense = expenseAt(index);
    if (!expense)
        return;
    const qreal dpr = RecordPaint::dprOf(p);
    const QRect inner = content.adjusted(16, 14, -16, -14);
    const int buttons = IBtn::kSize + 12;
    drawReceiptTile(p, delegate.icons(), QRect(inner.left(), inner.center().y() - 18, 36, 36), dpr);
    // The text column lies between the tile with its gap, 48 px, and the button column with its 12
    // px gap. With 300 px inside and 32 px buttons it is 300 - 48 - 44 = 208 px wide.
    const QRect text(inner.left() + 48, inner.top(), inner.width() - 48 - buttons, inner.height());
    p.setFont(AppTextStyles::font(14, QFont::DemiBold));
    p.setPen(kInk);
    p.drawText(QRect(text.left(), text.center().y() - 22, text.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
               RecordPaint::elided(p, expense->name(), text.width()));
    const QRect line(text.left(), text.center().y() + 2, text.width(), 20);
    p.setFont(AppTextStyles::font(13, QFont::DemiBold));
    p.setPen(QColor(0xDC2626));
    const QString amount = ExpenseLedger::amountText(expense->cost());
    p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, RecordPaint::elided(p, amount, line.width()));
    // Measured while the amount's font is still set; drawDate changes it.
    const int used = p.fontMetrics().horizontalAdvance(amount) + 14;
    // The date is drawn only if more than 40 px remain, 20 of them for its icon. On a 208 px line
    // an amount of 90 px uses 104 and leaves room, while one of 160 px uses 174 and the date is
    // left out.
    if (used + 40 < line.width())
        drawDate(p, delegate.icons(), expense->date(), line.adjusted(used, 0, 0, 0), dpr);
}

RecordRowDelegate *expenseDelegates::row(QObject *parent)
{
    auto *delegate = new PaintedRowDelegate(RecordRowDelegate::Style::TableRow, paintRow, parent);
    // paintRow reads its cells by these positions. The last column asks for 2 * 32 + 8 + 24 = 96
    // px.
    delegate->setColumns(RecordColumns({
        {QCoreApplication::translate("ExpenseDelegates", "EXPENSE DETAIL"), 4},
        {QCoreApplication::translate("ExpenseDelegates", "AMOUNT"), 2},
        {QCoreApplication::translate("ExpenseDelegates", "BILLING DATE"), 2},
        {QCoreApplication::translate("ExpenseDelegates", "SYNC"), 2},
        {QCoreApplication::translate("ExpenseDelegates", "ACTIONS"), 0, 2 * 32 + 8 + 24, Qt::AlignHCenter},
    }));
    delegate->setActions(expenseActions::all());
    delegate->setRowHeight(64);
    return delegate;
}

RecordRowDelegate *expenseDelegates::card(QObject *parent)
{
    auto *delegate = new PaintedRowDelegate(RecordRowDelegate::Style::Card, paintCard, parent);
    delegate->setActions(expenseActions::all());
    // The 28 px are the top and bottom margins of 14 that cardActionRects takes off, so the height
    // follows the button size.
    delegate->setRowHeight(2 * IBtn::kSize + kGap + 28);
    // The buttons stand one above the other, so the card hands over a rect for each and not just
    // an area.
    delegate->setActionRects(cardActionRects);
    return delegate;
}
