#pragma once

#include "screens/dashboard/tabs/RecordPaint.h"

// Row actions of the canteen tab, as actionTriggered reports them.
namespace productActions = editDeleteActions;

// The product table's row: cart icon, name and row code; category badge; unit
// price; stock with "LOW STOCK" under it when low; sync state; edit and delete.
class ProductRowDelegate : public RecordRowDelegate
{
    Q_OBJECT
public:
    explicit ProductRowDelegate(QObject *parent = nullptr);

protected:
    void paintContent(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                      const QRect &content, const QList<QRect> &cells) const override;
};

// The mobile card of a product: cart icon, name and row code, a "LOW STOCK"
// chip when low and the two buttons; under them the category badge, the price
// and the stock in pieces (red when low).
class ProductCardDelegate : public RecordRowDelegate
{
    Q_OBJECT
public:
    explicit ProductCardDelegate(QObject *parent = nullptr);

protected:
    void paintContent(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                      const QRect &content, const QList<QRect> &cells) const override;
    QRect actionArea(const QRect &content) const override;
};

namespace productPaint {
// The category badge (`CategoryBadge`) as a pill at the left of `box`; answers its width.
int categoryBadge(QPainter &painter, const QString &category, const QRect &box);
} // namespace productPaint
