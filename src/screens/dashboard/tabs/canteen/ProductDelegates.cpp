/*
 * Paints the canteen tab's products as table rows or mobile cards and builds the delegate for each
 * form. A paint function turns the index into a product through the list model, takes its texts,
 * colours and low-stock rule from the catalogue, and draws with the shared RecordPaint helpers.
 * Icons go through the cache owned by the delegate. The buttons are not painted here: the row
 * leaves its last cell free for them, and the card keeps room at the right of its first line.
 * Painter state is not restored between steps, so each step has to set the font and pen it relies
 * on.
 */
#include "screens/dashboard/tabs/canteen/ProductDelegates.h"

#include "core/theme/AppTextStyles.h"
#include "screens/dashboard/tabs/RecordPaint.h"
#include "screens/dashboard/tabs/canteen/ProductCatalog.h"
#include "screens/dashboard/tabs/canteen/ProductsListModel.h"
#include "widgets/AppIcons.h"
#include "widgets/records/IBtn.h"
#include "widgets/records/PaintedRowDelegate.h"

#include <QCoreApplication>
#include <QPainter>

namespace {

const QColor kInk(0x1E293B);
const QColor kSlate(0x94A3B8);
const QColor kRed(0xEF4444);

// Keys into the delegate's icon cache. The cache is told only the key and the pixel ratio, so a
// picture that differs in colour alone, such as the red box, needs a key of its own.
enum IconKey { CartIcon = 1, TagIcon, CoinIcon, BoxIcon, BoxRedIcon };

// Gives null when the index belongs to another model class, such as a proxy, or when its row is
// out of range; product() itself does not check the row. The pointer leads into the model's own
// list, so use it within one paint call and do not keep it past setProducts.
const ProductModel *productAt(const QModelIndex &index)
{
    const auto *model = qobject_cast<const ProductsListModel *>(index.model());
    if (!model || index.row() < 0 || index.row() >= model->rowCount())
        return nullptr;
    return &model->product(index.row());
}

QPixmap cachedIcon(RecordPaint::IconCache &cache, IconKey key, qreal dpr)
{
    // The lambda captures key and dpr by value and describes how to draw the picture at this pixel
    // ratio.
    return RecordPaint::cachedIcon(cache, key, dpr, [key, dpr] {
        switch (key) {
        case CartIcon:
            return AppIcons::pixmap(AppIcons::Name::Cart, QColor(0x10B981), 18, dpr);
        case TagIcon:
            return AppIcons::pixmap(AppIcons::Name::Tag, kSlate, 14, dpr);
        case CoinIcon:
            return AppIcons::pixmap(AppIcons::Name::Coin, kSlate, 14, dpr);
        case BoxIcon:
            return AppIcons::pixmap(AppIcons::Name::Box, kSlate, 14, dpr);
        case BoxRedIcon:
            return AppIcons::pixmap(AppIcons::Name::Box, kRed, 14, dpr);
        }
        // Reached only by a value outside the enum. With no default case, a compiler that warns
        // about switches can point out a new key that has no picture.
        return QPixmap();
    });
}

void drawCartTile(QPainter &p, RecordPaint::IconCache &cache, const QRect &box, qreal dpr)
{
    RecordPaint::iconTile(p, box, QColor(0xECFDF5), cachedIcon(cache, CartIcon, dpr));
}

// Name over the row code.
void drawIdentity(QPainter &p, const ProductModel &product, int row, const QRect &box)
{
    RecordPaint::nameOverCode(p, product.name(), ProductCatalog::rowCode(row), box);
}

// Draws with the font already set on the painter. The caller must set the same font it measured
// the chip's width with, or the text will not fit the chip.
void drawLowChip(QPainter &p, const QRect &chip)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFEF2F2));
    p.drawRoundedRect(QRectF(chip), 6, 6);
    p.setPen(kRed);
    p.drawText(chip, Qt::AlignCenter, QCoreApplication::translate("ProductDelegates", "LOW STOCK"));
}

} // namespace

// The colour is looked up by the stored category and not by the shown text, so it does not change
// with the language. The painter's font, pen and brush are left changed for the caller.
int productPaint::categoryBadge(QPainter &p, const QString &category, const QRect &box)
{
    const QColor color = ProductCatalog::categoryColor(category);
    const QString text = ProductCatalog::categoryText(category).toUpper();
    p.setFont(AppTextStyles::font(10, QFont::Bold, 0.3));
    // 18 px of padding around the text, capped by the box: a 60 px text gives a 78 px pill in a
    // 200 px box, while a 50 px box gives a 50 px pill with the text elided to 42 px.
    const int w = qMin(box.width(), p.fontMetrics().horizontalAdvance(text) + 18);
    const QRect pill(box.left(), box.center().y() - 11, w, 22);
    QColor fill = color;
    fill.setAlphaF(0.10);
    QColor border = color;
    border.setAlphaF(0.30);
    p.setPen(QPen(border, 1));
    p.setBrush(fill);
    // The half-pixel inset centres the 1 px border on whole pixels, so it stays sharp and inside
    // the pill.
    p.drawRoundedRect(QRectF(pill).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    p.setPen(color);
    p.drawText(pill, Qt::AlignCenter, RecordPaint::elided(p, text, pill.width() - 8));
    return w;
}

// The cells arrive in the order of the columns set in row(), so moving or adding a column there
// means changing the indexes here. The sixth cell belongs to the buttons and is left unpainted.
static void paintRow(const PaintedRowDelegate &delegate, QPainter &p, const QModelIndex &index, const QRect &,
                     const QList<QRect> &cells)
{
    const ProductModel *product = productAt(index);
    if (!product || cells.size() < 6)
        return;
    const qreal dpr = RecordPaint::dprOf(p);

    const QRect info = cells[0];
    drawCartTile(p, delegate.icons(), QRect(info.left(), info.center().y() - 18, 36, 36), dpr);
    // 48 is the 36 px tile plus a 12 px gap.
    drawIdentity(p, *product, index.row(), info.adjusted(48, 0, 0, 0));

    productPaint::categoryBadge(p, product->category(), cells[1]);

    p.setFont(AppTextStyles::font(14, QFont::DemiBold));
    p.setPen(kInk);
    p.drawText(cells[2], Qt::AlignLeft | Qt::AlignVCenter,
               RecordPaint::elided(p, ProductCatalog::priceText(product->cost()), cells[2].width()));

    const bool low = ProductCatalog::isLowStock(product->quantity());
    const QString stock = QCoreApplication::translate("ProductDelegates", "%1 Items").arg(product->quantity());
    p.setFont(AppTextStyles::font(14, QFont::Medium));
    p.setPen(QColor(0x374151));
    // Low stock needs two lines, so the count moves up to make room: it takes 20 px from 19 above
    // the centre, and the warning takes 16 px from 2 below it. A quantity of 5 is drawn this way,
    // 6 as a single centred line.
    if (low) {
        p.drawText(QRect(cells[3].left(), cells[3].center().y() - 19, cells[3].width(), 20),
                   Qt::AlignLeft | Qt::AlignVCenter, RecordPaint::elided(p, stock, cells[3].width()));
        p.setFont(AppTextStyles::font(10, QFont::Bold, 0.4));
        p.setPen(kRed);
        p.drawText(QRect(cells[3].left(), cells[3].center().y() + 2, cells[3].width(), 16),
                   Qt::AlignLeft | Qt::AlignVCenter, QCoreApplication::translate("ProductDelegates", "LOW STOCK"));
    } else {
        p.drawText(cells[3], Qt::AlignLeft | Qt::AlignVCenter, RecordPaint::elided(p, stock, cells[3].width()));
    }

    RecordPaint::syncState(p, cells[4], product->isSynced());
}

// Must use the same margins as paintCard, or the buttons drift away from the space the painting
// leaves for them.
static QRect cardActionArea(const QRect &content)
{
    // The buttons sit on the card's first line, at the right.
    const QRect inner = content.adjusted(16, 14, -16, -12);
    return QRect(inner.left(), inner.top() + 4, inner.width(), IBtn::kSize);
}

// Lays out the first line from both ends: tile and name from the left, buttons and chip from the
// right. The second line runs from left to right, each part starting where the one before it
// ended.
static void paintCard(const PaintedRowDelegate &delegate, QPainter &p, const QModelIndex &index, const QRect &content,
                      const QList<QRect> &)
{
    const ProductModel *product = productAt(index);
    if (!product)
        return;
    const qreal dpr = RecordPaint::dprOf(p);
    const QRect inner = content.adjusted(16, 14, -16, -12);
    const bool low = ProductCatalog::isLowStock(product->quantity());
    const int buttons = 2 * IBtn::kSize + 8;

    // Set before measuring, and still in force when drawLowChip draws the text.
    p.setFont(AppTextStyles::font(10, QFont::Bold, 0.4));
    const int chipWidth = low ? p.fontMetrics().horizontalAdvance(
                                    QCoreApplication::translate("ProductDelegates", "LOW STOCK"))
                                    + 14
                              : 0;
    const QRect top(inner.left(), inner.top(), inner.width(), 40);
    // QRect::right() is the last pixel inside, hence the + 1 to reach the real edge. The chip ends
    // 10 px before the buttons.
    if (low)
        drawLowChip(p, QRect(top.right() + 1 - buttons - 10 - chipWidth, top.center().y() - 10, chipWidth, 20));
    drawCartTile(p, delegate.icons(), QRect(top.left(), top.top() + 2, 36, 36), dpr);
    // The name gets what is left. With a 300 px line, 72 px of buttons and a 70 px chip that is
    // 300 - 48 - 72 - 10 - 80 = 90 px; without the chip it is 170.
    const int identityWidth = top.width() - 48 - buttons - 10 - (low ? chipWidth + 10 : 0);
    drawIdentity(p, *product, index.row(), QRect(top.left() + 48, top.top(), identityWidth, top.height()));

    // Second line: category, price, pieces.
    const QRect line(inner.left(), inner.bottom() + 1 - 26, inner.width(), 26);
    // x is the left edge of the next part. An icon takes 20 px, 14 for the picture and 6 for the
    // gap, and 14 px separate the parts.
    int x = line.left();
    p.drawPixmap(x, line.center().y() - 7, cachedIcon(delegate.icons(), TagIcon, dpr));
    x += 20;
    // The badge may fill at most half the line, so a long category cannot push out the price.
    const int badge = productPaint::categoryBadge(p, product->category(),
                                                  QRect(x, line.top(), line.width() / 2, line.height()));
    x += badge + 14;
    p.drawPixmap(x, line.center().y() - 7, cachedIcon(delegate.icons(), CoinIcon, dpr));
    x += 20;
    // The badge has left its own font on the painter, so this must come before the price is
    // measured.
    p.setFont(AppTextStyles::font(13, QFont::DemiBold));
    p.setPen(kInk);
    const QString price = ProductCatalog::priceText(product->cost());
    const int priceWidth = p.fontMetrics().horizontalAdvance(price);
    p.drawText(QRect(x, line.top(), qMax(0, line.right() - x), line.height()), Qt::AlignLeft | Qt::AlignVCenter,
               RecordPaint::elided(p, price, line.right() - x));
    // Advances by the full width of the price, even if it was elided. A price that did not fit
    // therefore puts x past the end, and the stock below is skipped.
    x += priceWidth + 14;
    // The stock is dropped when there is no room beyond its 20 px icon: with the right edge at 300
    // it is drawn from x = 279 but not from 280.
    if (x + 20 < line.right()) {
        p.drawPixmap(x, line.center().y() - 7, cachedIcon(delegate.icons(), low ? BoxRedIcon : BoxIcon, dpr));
        x += 20;
        p.setFont(AppTextStyles::font(13, QFont::Medium));
        p.setPen(low ? kRed : QColor(0x374151));
        p.drawText(
            QRect(x, line.top(), qMax(0, line.right() - x), line.height()), Qt::AlignLeft | Qt::AlignVCenter,
            RecordPaint::elided(p, QCoreApplication::translate("ProductDelegates", "%1 pcs").arg(product->quantity()),
                                line.right() - x));
    }
}

RecordRowDelegate *productDelegates::row(QObject *parent)
{
    auto *delegate = new PaintedRowDelegate(RecordRowDelegate::Style::TableRow, paintRow, parent);
    // paintRow reads its cells by these positions. The last column asks for 2 * 32 + 8 + 24 = 96
    // px.
    delegate->setColumns(RecordColumns({
        {QCoreApplication::translate("ProductDelegates", "PRODUCT INFO"), 4},
        {QCoreApplication::translate("ProductDelegates", "CATEGORY"), 2},
        {QCoreApplication::translate("ProductDelegates", "UNIT PRICE"), 2},
        {QCoreApplication::translate("ProductDelegates", "STOCK QTY"), 2},
        {QCoreApplication::translate("ProductDelegates", "SYNC"), 2},
        {QCoreApplication::translate("ProductDelegates", "MANAGEMENT"), 0, 2 * 32 + 8 + 24, Qt::AlignHCenter},
    }));
    delegate->setActions(productActions::all());
    delegate->setRowHeight(68);
    return delegate;
}

RecordRowDelegate *productDelegates::card(QObject *parent)
{
    auto *delegate = new PaintedRowDelegate(RecordRowDelegate::Style::Card, paintCard, parent);
    delegate->setActions(productActions::all());
    // The card's margins and two lines need 14 + 40 + 26 + 12 = 92 px, which leaves at most 20 px
    // between the lines.
    delegate->setRowHeight(112);
    delegate->setActionArea(cardActionArea);
    return delegate;
}
