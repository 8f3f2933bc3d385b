#pragma once

#include "screens/dashboard/tabs/RecordPaint.h"

// Row actions of the expense tab, as actionTriggered reports them.
namespace expenseActions = editDeleteActions;

// The expense table's row: receipt icon and description; amount; calendar icon
// and billing date; sync state; edit and delete.
class ExpenseRowDelegate : public RecordRowDelegate
{
    Q_OBJECT
public:
    explicit ExpenseRowDelegate(QObject *parent = nullptr);

protected:
    void paintContent(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                      const QRect &content, const QList<QRect> &cells) const override;
};

// The mobile card of an expense: receipt icon, description, and under it the
// amount and the billing date; edit and delete one above the other at the right.
class ExpenseCardDelegate : public RecordRowDelegate
{
    Q_OBJECT
public:
    explicit ExpenseCardDelegate(QObject *parent = nullptr);

    // The two buttons one above the other at the right of the card.
    QList<QRect> actionRects(const QRect &rowRect) const override;

protected:
    void paintContent(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                      const QRect &content, const QList<QRect> &cells) const override;
};
