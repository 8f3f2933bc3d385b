/*
 * Paints one price rule as a table row or as a card. The two factories each hand a paint function
 * to a PaintedRowDelegate and set its actions and height; the paint functions fetch the rule from
 * the model by index and pass it to shared helpers for the symbol, the two text lines and the
 * cost. Nothing is kept between calls, so a painted row depends on its index, its rectangles and
 * the painter.
 */
#include "screens/dashboard/tabs/pricing/PricingDelegates.h"

#include "core/models/PriceListModel.h"
#include "core/theme/AppTextStyles.h"
#include "widgets/AppIcons.h"
#include "screens/dashboard/tabs/RecordPaint.h"
#include "screens/dashboard/tabs/pricing/PricingRules.h"
#include "widgets/records/RecordListModel.h"

#include "widgets/records/PaintedRowDelegate.h"

#include <QCoreApplication>
#include <QPainter>

namespace {

const QColor kInk(0x1E293B);
const QColor kGrey(0x64748B);

using RuleListModel = RecordListModel<PriceListModel>;

// Expects a 36 px square box. QRect::center() rounds down there, to left + 17, and 17 - 9 + 1 puts
// the 18 px icon 9 px from either side.
void drawDrink(QPainter &p, const QRect &box)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xECFDF5));
    p.drawRoundedRect(QRectF(box), 10, 10);
    const QPixmap icon = AppIcons::pixmap(AppIcons::Name::Drink, QColor(0x10B981), 18, RecordPaint::dprOf(p));
    p.drawPixmap(box.center().x() - 9 + 1, box.center().y() - 9 + 1, icon);
}

// The game type over its billing type.
void drawRule(QPainter &p, const PriceListModel &rule, const QRect &box)
{
    p.setFont(AppTextStyles::font(14, QFont::DemiBold));
    p.setPen(kInk);
    // The upper line covers center - 19 to center and the lower starts at center + 2, so the two
    // never overlap.
    p.drawText(QRect(box.left(), box.center().y() - 19, box.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
               RecordPaint::elided(p, rule.gameType(), box.width()));
    p.setFont(AppTextStyles::font(12));
    p.setPen(QColor(0x94A3B8));
    p.drawText(QRect(box.left(), box.center().y() + 2, box.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
               RecordPaint::elided(p, PricingRules::toDisplayRate(rule.rateType()), box.width()));
}

// "150.00" and a smaller "Rs." after it.
void drawCost(QPainter &p, const PriceListModel &rule, const QRect &box, bool alignRight)
{
    const QString amount = PricingRules::priceText(rule.cost());
    const QFont big = AppTextStyles::font(15, QFont::Bold);
    const QFont small = AppTextStyles::font(11, QFont::Medium);
    // Both widths are measured first, because right alignment needs the full length of amount and
    // unit before the left edge is known.
    const int wAmount = QFontMetrics(big).horizontalAdvance(amount);
    const int wRs = QFontMetrics(small).horizontalAdvance(QCoreApplication::translate("PricingDelegates", " Rs."));
    // QRect::right() is the last pixel inside the box, hence the + 1.
    const int left = alignRight ? box.right() + 1 - wAmount - wRs : box.left();
    p.setFont(big);
    p.setPen(kInk);
    p.drawText(QRect(left, box.top(), wAmount, box.height()), Qt::AlignLeft | Qt::AlignVCenter, amount);
    p.setFont(small);
    p.setPen(kGrey);
    p.drawText(QRect(left + wAmount, box.top() + 1, wRs, box.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QCoreApplication::translate("PricingDelegates", " Rs."));
}

} // namespace

static void paintRow(const PaintedRowDelegate &delegate, QPainter &p, const QModelIndex &index, const QRect &,
                     const QList<QRect> &cells)
{
    const PriceListModel *rule = RuleListModel::at(index);
    // Cells are read by position, so moving a column in row() means changing the indexes here. The
    // fourth belongs to the buttons and is not painted by this function.
    if (!rule || cells.size() < 4)
        return;
    drawDrink(p, QRect(cells[0].left(), cells[0].center().y() - 18, 36, 36));
    drawRule(p, *rule, cells[0].adjusted(48, 0, 0, 0));
    drawCost(p, *rule, cells[1], false);
    RecordPaint::syncState(p, cells[2], rule->isSynced());
}

static QRect cardActionArea(const QRect &content)
{
    // Two 32 px buttons and an 8 px gap make 72. The area starts at right - 88 and is 73 wide, so
    // its last pixel is right - 16, the card's inner margin.
    return QRect(content.right() - 16 - (2 * 32 + 8), content.center().y() - 16, 2 * 32 + 8 + 1, 32);
}

static void paintCard(const PaintedRowDelegate &delegate, QPainter &p, const QModelIndex &index, const QRect &content,
                      const QList<QRect> &)
{
    const PriceListModel *rule = RuleListModel::at(index);
    if (!rule)
        return;
    // The right margin of 104 is the button area with 16 px on both sides; it repeats the sizes in
    // cardActionArea(), so change them together.
    const QRect inner = content.adjusted(16, 12, -16 - (2 * 32 + 8) - 16, -12);
    drawDrink(p, QRect(inner.left(), inner.center().y() - 18, 36, 36));
    // The cost keeps a fixed width and the rule text is elided in the rest: a 360 px card leaves
    // 240 inside the margins and 240 - 48 - 110 = 82 for the text.
    const int costWidth = 110;
    drawRule(p, *rule, QRect(inner.left() + 48, inner.top(), inner.width() - 48 - costWidth, inner.height()));
    drawCost(p, *rule, QRect(inner.right() + 1 - costWidth, inner.top(), costWidth, inner.height()), true);
}

RecordRowDelegate *pricingDelegates::row(QObject *parent)
{
    auto *delegate = new PaintedRowDelegate(RecordRowDelegate::Style::TableRow, paintRow, parent);
    delegate->setColumns(RecordColumns({
        {QCoreApplication::translate("PricingDelegates", "GAME CATEGORY / TYPE"), 3},
        {QCoreApplication::translate("PricingDelegates", "PRICE/RATE (PKR)"), 2},
        {QCoreApplication::translate("PricingDelegates", "SYNC"), 2},
        {QCoreApplication::translate("PricingDelegates", "MANAGEMENT"), 0, 110, Qt::AlignRight},
    }));
    delegate->setActions(pricingActions::all());
    delegate->setRowHeight(66);
    return delegate;
}

RecordRowDelegate *pricingDelegates::card(QObject *parent)
{
    auto *delegate = new PaintedRowDelegate(RecordRowDelegate::Style::Card, paintCard, parent);
    delegate->setActions(pricingActions::all());
    delegate->setRowHeight(88);
    delegate->setActionArea(cardActionArea);
    return delegate;
}
