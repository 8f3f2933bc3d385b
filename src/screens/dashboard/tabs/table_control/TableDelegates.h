#pragma once

#include "screens/dashboard/tabs/RecordPaint.h"

#include <functional>

// Row actions of the table control tab, as actionTriggered reports them.
namespace tableActions = editDeleteActions;

// Whether a table has a running game (its buttons are then drawn grey).
using TableActive = std::function<bool(qint64 tableId)>;

// A desktop row: table symbol and name, the minutes chip, the sync state, the
// edit and delete buttons.
class TableRowDelegate : public RecordRowDelegate
{
    Q_OBJECT
public:
    explicit TableRowDelegate(TableActive active, QObject *parent = nullptr);

protected:
    void paintContent(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                      const QRect &content, const QList<QRect> &cells) const override;
    bool isActionMuted(const QModelIndex &index, qsizetype action) const override;

private:
    TableActive m_active;
};

// A mobile card: table symbol, name, the minutes chip, "ACTIVE" and the sync
// badge; the buttons at its right.
class TableCardDelegate : public RecordRowDelegate
{
    Q_OBJECT
public:
    explicit TableCardDelegate(TableActive active, QObject *parent = nullptr);

protected:
    void paintContent(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                      const QRect &content, const QList<QRect> &cells) const override;
    bool isActionMuted(const QModelIndex &index, qsizetype action) const override;
    QRect actionArea(const QRect &content) const override;

private:
    TableActive m_active;
};
