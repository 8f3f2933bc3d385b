#pragma once

#include "widgets/records/RecordColumns.h"

#include <QColor>
#include <QHash>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <functional>

// One icon button drawn in every row (ledger, edit, delete, …).
struct RowAction
{
    QString id; // what actionTriggered reports
    std::function<QPixmap(const QColor &color, qreal dpr)> icon; // 18 px line icon
    QColor color;
    QString tooltip;
};

// Pictures a delegate draws in its rows, by its own key and the screen density.
using RowIconCache = QHash<QPair<int, int>, QPixmap>;

// Paints the rows of a record table or of a mobile card list, one model row at a
// time, without a widget per row. A tab subclasses it and paints its cells; the
// delegate draws the row itself (hover, separator or card), the icon buttons of
// the row's actions, reports a press on one of them, and shows their tooltips.
class RecordRowDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    enum class Style { TableRow, Card };

    explicit RecordRowDelegate(Style style, QObject *parent = nullptr);

    void setColumns(RecordColumns columns) { m_columns = std::move(columns); }
    const RecordColumns &columns() const { return m_columns; }
    void setActions(QList<RowAction> actions)
    {
        m_actions = std::move(actions);
        m_iconCache.clear();
        m_mutedIconCache.clear();
    }
    const QList<RowAction> &actions() const { return m_actions; }
    void setRowHeight(int height) { m_rowHeight = height; }
    int rowHeight() const { return m_rowHeight; }
    Style style() const { return m_style; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Where the row's action buttons sit (in the view's coordinates), in the
    // order of actions(). Tests press them through this. A delegate that places
    // its buttons otherwise (one above the other) overrides it.
    virtual QList<QRect> actionRects(const QRect &rowRect) const;
    // The painted part of a row: the card inside its margins, or the whole row.
    QRect contentRect(const QRect &rowRect) const;

signals:
    // A row button was pressed, said while the row still holds the record it
    // showed: a listener reads the record now and acts on it later.
    void actionPressed(int row, const QString &action);
    // The same press, said once the view is done with the event (a handler may
    // open a dialog). The row may hold another record by then.
    void actionTriggered(int row, const QString &action);

protected:
    // Paints the row's own content. `cells` are the columns' cells (empty for a
    // card without columns); `content` the painted part of the row.
    virtual void paintContent(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                              const QRect &content, const QList<QRect> &cells) const = 0;
    // Where the buttons go inside the content: by default right-aligned in the
    // last column (a table) or at the bottom right (a card).
    virtual QRect actionArea(const QRect &content) const;
    // A muted button is drawn grey on a grey tint (the row's record cannot be
    // changed just now); it is still reported when pressed, so the tab can say why.
    virtual bool isActionMuted(const QModelIndex &index, qsizetype action) const;
    // The delegate's own pictures, drawn once (see RecordPaint::cachedIcon).
    RowIconCache &iconCache() const { return m_rowIcons; }

private:
    RecordColumns m_columns;
    QList<RowAction> m_actions;
    Style m_style;
    int m_rowHeight = 64;
    // The action icons, drawn once per screen density.
    QPixmap actionIcon(qsizetype action, qreal dpr) const;
    QPixmap mutedActionIcon(qsizetype action, qreal dpr) const;
    mutable QList<QPixmap> m_iconCache;
    mutable QList<QPixmap> m_mutedIconCache;
    mutable qreal m_iconCacheDpr = 0;
    mutable RowIconCache m_rowIcons;
    QPersistentModelIndex m_hoverIndex;
    int m_hoverAction = -1;
};
