#pragma once

#include "screens/dashboard/tabs/RecordPaint.h"

// Row actions of the pricing tab, as actionTriggered reports them.
namespace pricingActions = editDeleteActions;

// A desktop row: drink symbol, the game type over its billing type, the cost
// with "Rs.", the sync state, edit and delete.
class PricingRowDelegate : public RecordRowDelegate
{
    Q_OBJECT
public:
    explicit PricingRowDelegate(QObject *parent = nullptr);

protected:
    void paintContent(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                      const QRect &content, const QList<QRect> &cells) const override;
};

// A mobile card: drink symbol, game type, billing type, the cost; the buttons at its right.
class PricingCardDelegate : public RecordRowDelegate
{
    Q_OBJECT
public:
    explicit PricingCardDelegate(QObject *parent = nullptr);

protected:
    void paintContent(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                      const QRect &content, const QList<QRect> &cells) const override;
    QRect actionArea(const QRect &content) const override;
};
