/*
 * Paints record rows directly into the view and runs their icon buttons without child widgets.
 * Painting, mouse handling and tooltips all take the button positions from actionRects(), so a
 * button is drawn, pressed and explained at the same place. A mouse move stores the row and button
 * under the pointer and asks for a repaint, and paint() reads them back for the highlight. An
 * action's position in m_actions ties its rectangle, icons, tooltip and id together.
 */
#include "widgets/records/RecordRowDelegate.h"

#include "core/theme/AppColorScheme.h"
#include "widgets/records/IBtn.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {
const QColor kMutedColor = AppColors::mutedSlate;
constexpr int kCardGap = 10; // space under each card
constexpr int kButtonGap = 8; // between two icon buttons
} // namespace

RecordRowDelegate::RecordRowDelegate(Style style, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_style(style)
{}

QSize RecordRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // A card row is taller than the set height by its gap, 64 giving 74; contentRect() takes the
    // gap off again.
    return {100, m_rowHeight + (m_style == Style::Card ? kCardGap : 0)};
}

QRect RecordRowDelegate::contentRect(const QRect &rowRect) const
{
    return m_style == Style::Card ? rowRect.adjusted(0, 0, 0, -kCardGap) : rowRect;
}

QRect RecordRowDelegate::actionArea(const QRect &content) const
{
    if (m_style == Style::TableRow && !m_columns.isEmpty()) {
        const QList<QRect> cells = m_columns.cells(content);
        return cells.last();
    }
    return content.adjusted(16, 0, -16, -12);
}

QList<QRect> RecordRowDelegate::actionRects(const QRect &rowRect) const
{
    QList<QRect> rects;
    if (m_actions.isEmpty())
        return rects;
    const QRect area = actionArea(contentRect(rowRect));
    const int size = IBtn::kSize;
    const int total = int(m_actions.size()) * size + int(m_actions.size() - 1) * kButtonGap;
    // right() is the last pixel inside a QRect, hence the + 1. Two buttons take 2 * 32 + 8 = 72
    // pixels, so with right() at 499 the first starts at 428.
    int x = area.right() + 1 - total;
    // A table centres the buttons on the row; a card puts them on its last line.
    const int y = m_style == Style::TableRow ? area.top() + (area.height() - size) / 2 : area.bottom() + 1 - size;
    for (qsizetype i = 0; i < m_actions.size(); ++i) {
        rects.append(QRect(x, y, size, size));
        x += size + kButtonGap;
    }
    return rects;
}

void RecordRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QPainter &p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRect content = contentRect(option.rect);
    const bool hover = option.state & QStyle::State_MouseOver;
    if (m_style == Style::Card) {
        p.setPen(QPen(hover ? QColor(0xCBD5E1) : AppColors::lightDivider, 1));
        p.setBrush(Qt::white);
        // The half-pixel inset centres the one-pixel border on whole pixels, which keeps it sharp
        // and inside the card.
        p.drawRoundedRect(QRectF(content).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    } else {
        p.fillRect(content, hover ? AppColors::shimmerHighlight : QColor(Qt::white));
        // A line under every row but the last.
        if (index.row() < index.model()->rowCount(index.parent()) - 1) {
            p.setPen(QPen(QColor(0xF1F5F9), 1));
            p.drawLine(content.bottomLeft() + QPointF(0.5, 0.5), content.bottomRight() + QPointF(0.5, 0.5));
        }
    }
    const QList<QRect> cells = m_columns.cells(content);
    // Runs before the buttons so that they end up on top. Painter settings it leaves behind still
    // apply to them, up to the restore() at the end.
    paintContent(p, option, index, content, cells);

    const QList<QRect> buttons = actionRects(option.rect);
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // The index goes into m_actions unchecked, so an override of actionRects() must not return
    // more rectangles than there are actions.
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const RowAction &action = m_actions[i];
        const bool on = index == m_hoverIndex && m_hoverAction == i;
        if (isActionMuted(index, i))
            IBtn::paint(p, buttons[i], mutedActionIcon(i, dpr), kMutedColor, on);
        else
            IBtn::paint(p, buttons[i], actionIcon(i, dpr), action.color, on);
    }
    p.restore();
}

QPixmap RecordRowDelegate::actionIcon(qsizetype action, qreal dpr) const
{
    // The sizes differ after setActions() has emptied the cache. All icons are drawn in one go,
    // and an action without an icon function gets a null pixmap, so positions keep matching
    // m_actions.
    if (dpr != m_iconCacheDpr || m_iconCache.size() != m_actions.size()) {
        m_iconCache.clear();
        m_mutedIconCache.clear();
        m_iconCacheDpr = dpr;
        for (const RowAction &a : m_actions)
            m_iconCache.append(a.icon ? a.icon(a.color, dpr) : QPixmap());
    }
    return m_iconCache.value(action);
}

bool RecordRowDelegate::isActionMuted(const QModelIndex &, qsizetype) const
{
    return false;
}

QPixmap RecordRowDelegate::mutedActionIcon(qsizetype action, qreal dpr) const
{
    // Has to come first: both caches share one density value, and only actionIcon() clears the
    // muted pictures when it changes.
    if (dpr != m_iconCacheDpr || m_iconCache.size() != m_actions.size())
        actionIcon(action, dpr); // renews both caches for this density
    if (m_mutedIconCache.size() != m_actions.size()) {
        m_mutedIconCache.clear();
        for (const RowAction &a : m_actions)
            m_mutedIconCache.append(a.icon ? a.icon(kMutedColor, dpr) : QPixmap());
    }
    return m_mutedIconCache.value(action);
}

bool RecordRowDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    const auto type = event->type();
    if (type == QEvent::MouseMove || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease
        || type == QEvent::MouseButtonDblClick) {
        const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QList<QRect> buttons = actionRects(option.rect);
        int hit = -1;
        for (qsizetype i = 0; i < buttons.size(); ++i)
            if (buttons[i].contains(pos))
                hit = int(i);
        if (type == QEvent::MouseMove) {
            if (index != m_hoverIndex || hit != m_hoverAction) {
                // A persistent index, so the highlight stays with its row when others are inserted
                // or removed above it.
                m_hoverIndex = index;
                m_hoverAction = hit;
                // The whole viewport is repainted because the row the pointer has left must lose
                // its highlight too.
                if (auto *view = qobject_cast<QAbstractItemView *>(parent()))
                    view->viewport()->update();
            }
            if (auto *view = qobject_cast<QAbstractItemView *>(parent()))
                view->viewport()->setCursor(hit >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
            return false;
        }
        // A left press or double click on a button is consumed here without a signal; the release
        // reports it.
        if (hit >= 0 && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            if (type == QEvent::MouseButtonRelease) {
                // Reported after the view has finished with the event: the handler
                // may open a dialog or change the model under the view.
                const int row = index.row();
                // Copied, because the index and m_actions may have changed by the time the queued
                // call runs.
                const QString id = m_actions[hit].id;
                emit actionPressed(row, id);
                // With `this` as context, the queued call is dropped if the delegate is destroyed
                // first.
                QMetaObject::invokeMethod(
                    this, [this, row, id] { emit actionTriggered(row, id); }, Qt::QueuedConnection);
            }
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

bool RecordRowDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip) {
        const QList<QRect> buttons = actionRects(option.rect);
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            if (buttons[i].contains(event->pos())) {
                // The rectangle makes the tip vanish once the pointer leaves this button.
                QToolTip::showText(event->globalPos(), m_actions[i].tooltip, view, buttons[i]);
                return true;
            }
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
