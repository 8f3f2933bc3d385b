/*
 * Paints a row of labels as one pill and reports which of them was clicked. Painting and hit
 * testing both take their geometry from segmentRect, so what is drawn and what reacts agree. A
 * click leaves the highlight alone; that moves through setSelectedIndex.
 */
#include "screens/monitoring/SegmentStrip.h"

#include "core/theme/AppTextStyles.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kHeight = 34;
constexpr int kInset = 3;
const QColor kDarkGreen(0x06, 0x4E, 0x3B);
} // namespace

SegmentStrip::SegmentStrip(QWidget *parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void SegmentStrip::setSegments(const QStringList &labels)
{
    if (labels == m_labels)
        return;
    m_labels = labels;
    // A highlight past the end of the new labels is dropped; one still in range keeps its index,
    // even if the label there is now another.
    if (m_selected >= m_labels.size())
        m_selected = -1;
    update();
}

void SegmentStrip::setSelectedIndex(int index)
{
    if (index == m_selected)
        return;
    // The index is not range-checked: one outside the labels highlights nothing.
    m_selected = index;
    update();
}

void SegmentStrip::setEmptyText(const QString &text)
{
    m_emptyText = text;
    update();
}

QSize SegmentStrip::sizeHint() const
{
    return {200, kHeight};
}

QSize SegmentStrip::minimumSizeHint() const
{
    return {60, kHeight};
}

QRect SegmentStrip::segmentRect(int index) const
{
    if (m_labels.isEmpty() || index < 0 || index >= m_labels.size())
        return {};
    const QRect inner = rect().adjusted(kInset, kInset, -kInset, -kInset);
    const int n = int(m_labels.size());
    // Both edges use the same formula, so neighbours meet without gaps and the rounding is spread.
    // At a widget width of 200 the inner width is 194, and three segments start at 3, 67 and 132,
    // being 64, 65 and 65 wide.
    const int left = inner.left() + inner.width() * index / n;
    const int right = inner.left() + inner.width() * (index + 1) / n;
    return QRect(left, inner.top(), right - left, inner.height());
}

void SegmentStrip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px outline on pixel centres, which keeps it crisp.
    const QRectF outer = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(255, 255, 255, 46), 1));
    p.setBrush(QColor(0, 0, 0, 90));
    p.drawRoundedRect(outer, outer.height() / 2, outer.height() / 2);

    if (m_labels.isEmpty()) {
        p.setFont(AppTextStyles::font(12, QFont::Medium));
        p.setPen(QColor(255, 255, 255, 170));
        p.drawText(rect(), Qt::AlignCenter, m_emptyText);
        return;
    }
    for (int i = 0; i < m_labels.size(); ++i) {
        const QRect r = segmentRect(i);
        const bool on = i == m_selected;
        if (on) {
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(r), r.height() / 2.0, r.height() / 2.0);
        }
        p.setFont(AppTextStyles::font(12, on ? QFont::Bold : QFont::Medium));
        p.setPen(on ? kDarkGreen : QColor(255, 255, 255, 215));
        // Measured after setFont, since the bold font has other widths; the 8 px leave 4 on either
        // side.
        const QString text = p.fontMetrics().elidedText(m_labels.at(i), Qt::ElideRight, r.width() - 8);
        p.drawText(r, Qt::AlignCenter, text);
    }
}

void SegmentStrip::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (int i = 0; i < m_labels.size(); ++i) {
        // The 3 px margin belongs to no segment, so a release there emits nothing.
        if (segmentRect(i).contains(event->position().toPoint())) {
            emit segmentClicked(i);
            return;
        }
    }
}
