#pragma once

#include "widgets/records/RecordRowDelegate.h"

#include <functional>

// A row delegate that a tab sets up rather than subclasses: `paint` draws a
// row's content; where the buttons go can be given too. The record tabs' rows
// and cards are these.
//
//   auto *row = new PaintedRowDelegate(RecordRowDelegate::Style::TableRow, paintProductRow);
//   row->setColumns(…);
//   row->setActions(productActions::all());
class PaintedRowDelegate : public RecordRowDelegate
{
    Q_OBJECT
public:
    // What paintContent() gets, with the delegate for its picture cache.
    using Paint = std::function<void(const PaintedRowDelegate &delegate, QPainter &painter, const QModelIndex &index,
                                     const QRect &content, const QList<QRect> &cells)>;
    // Where the buttons go inside a row's content.
    using Area = std::function<QRect(const QRect &content)>;
    // Where each button goes, for buttons not in one line.
    using Rects = std::function<QList<QRect>(const PaintedRowDelegate &delegate, const QRect &rowRect)>;
    // Whether a row's button is drawn muted (its record cannot change just now).
    using Muted = std::function<bool(const QModelIndex &index, qsizetype action)>;

    PaintedRowDelegate(Style style, Paint paint, QObject *parent = nullptr);

    void setActionArea(Area area) { m_area = std::move(area); }
    void setActionRects(Rects rects) { m_rects = std::move(rects); }
    void setActionMuted(Muted muted) { m_muted = std::move(muted); }
    // The pictures this delegate has drawn, by the painter's own key.
    RowIconCache &icons() const { return iconCache(); }

    QList<QRect> actionRects(const QRect &rowRect) const override;

protected:
    void paintContent(QPainter &painter, const QStyleOptionViewItem &option, const QModelIndex &index,
                      const QRect &content, const QList<QRect> &cells) const override;
    QRect actionArea(const QRect &content) const override;
    bool isActionMuted(const QModelIndex &index, qsizetype action) const override;

private:
    Paint m_paint;
    Area m_area;
    Rects m_rects;
    Muted m_muted;
};
