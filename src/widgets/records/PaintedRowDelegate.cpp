/*
 * Hands the row delegate's virtual hooks to function objects set by the owner. The content painter
 * is called without a check, so it must not be empty; the other hooks fall back to the base class
 * while unset.
 */
#include "widgets/records/PaintedRowDelegate.h"

PaintedRowDelegate::PaintedRowDelegate(Style style, Paint paint, QObject *parent)
    : RecordRowDelegate(style, parent)
    , m_paint(std::move(paint))
{}

QList<QRect> PaintedRowDelegate::actionRects(const QRect &rowRect) const
{
    // Given rectangles win outright: the area hook is not asked, as only the base version calls
    // actionArea().
    return m_rects ? m_rects(*this, rowRect) : RecordRowDelegate::actionRects(rowRect);
}

void PaintedRowDelegate::paintContent(QPainter &painter, const QStyleOptionViewItem &, const QModelIndex &index,
                                      const QRect &content, const QList<QRect> &cells) const
{
    m_paint(*this, painter, index, content, cells);
}

QRect PaintedRowDelegate::actionArea(const QRect &content) const
{
    return m_area ? m_area(content) : RecordRowDelegate::actionArea(content);
}

bool PaintedRowDelegate::isActionMuted(const QModelIndex &index, qsizetype action) const
{
    return m_muted ? m_muted(index, action) : RecordRowDelegate::isActionMuted(index, action);
}
