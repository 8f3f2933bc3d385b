#pragma once

#include "widgets/records/RecordRowDelegate.h"

#include <QHash>
#include <QPixmap>

#include <functional>

// Row actions of the game history, as actionTriggered reports them.
namespace historyActions {
inline const QString details = QStringLiteral("details");
inline const QString remove = QStringLiteral("delete");
QList<RowAction> all();
} // namespace historyActions

// A table's name by its id, as the history shows it.
using TableNameOf = std::function<QString(qint64 tableId)>;

// The history table's row: table and type (with the ticket chip), mode, start
// and end with the duration, the ticket's total, date, paid state, sync state,
// details and delete.
class HistoryRowDelegate : public RecordRowDelegate
{
    Q_OBJECT
public:
    explicit HistoryRowDelegate(TableNameOf nameOf, QObject *parent = nullptr);

protected:
    void paintContent(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                      const QRect &content, const QList<QRect> &cells) const override;

private:
    TableNameOf m_nameOf;
    mutable QHash<QPair<int, int>, QPixmap> m_icons;
};

// The mobile card of a ticket: table (and "LOCAL" when the service has not got
// it), type and total; mode, times, date and duration under a divider. No buttons.
class HistoryCardDelegate : public RecordRowDelegate
{
    Q_OBJECT
public:
    explicit HistoryCardDelegate(TableNameOf nameOf, QObject *parent = nullptr);

protected:
    void paintContent(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                      const QRect &content, const QList<QRect> &cells) const override;

private:
    TableNameOf m_nameOf;
    mutable QHash<QPair<int, int>, QPixmap> m_icons;
};
