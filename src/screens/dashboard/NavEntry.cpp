/*
 * Paints a navigation row by hand on top of QAbstractButton, which supplies clicking, the pressed
 * state and keyboard handling. The setters and the enter and leave events only record state and
 * call update(). paintEvent() turns that state into colours and draws the fill, the focus ring,
 * the icon and the label, in that order.
 */
#include "screens/dashboard/NavEntry.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "core/theme/AppTheme.h"

#include <QPainter>

namespace {
constexpr int rowHeight = 40;
constexpr int kIconSize = 20;
const QColor slateIcon(0x64748B);
} // namespace

NavEntry::NavEntry(const QString &label, AppIcons::Name icon, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
{
    setText(label);
    setCursor(Qt::PointingHandCursor);
    // Focus comes by keyboard only, so a mouse click doesn't leave the focus ring on the row.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(label);
    setFont(AppTextStyles::font(14, QFont::Medium));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void NavEntry::setSelected(bool selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    setFont(AppTextStyles::font(14, selected ? QFont::DemiBold : QFont::Medium));
    update();
}

void NavEntry::setFixedColor(const QColor &color)
{
    m_fixedColor = color;
    update();
}

QSize NavEntry::sizeHint() const
{
    return {180, rowHeight};
}

void NavEntry::paintEvent(QPaintEvent *)
{
    const AppColorScheme &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    QColor fill = Qt::transparent;
    // Selection wins over hover: a selected row looks the same with the pointer on it.
    if (m_selected) {
        fill = c.primary;
        fill.setAlphaF(0.08);
    } else if (m_hover || isDown()) {
        fill = QColor(0xF1F5F9);
    }
    if (fill.alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    if (hasFocus()) {
        p.setPen(QPen(c.primary, 1.5));
        p.setBrush(Qt::NoBrush);
        // Drawn one pixel inside the edge, since a 1.5 px pen centred on the border would be cut
        // off by the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }

    QColor iconColor = m_selected ? c.primary : slateIcon;
    QColor textColor = m_selected ? c.primary : AppColors::bodyGrey;
    // The colour is invalid until setFixedColor() is called. It replaces the icon and text colours
    // but not the fill.
    if (m_fixedColor.isValid())
        iconColor = textColor = m_fixedColor;

    const int left = 12;
    const QRect iconRect(left, (height() - kIconSize) / 2, kIconSize, kIconSize);
    p.drawPixmap(iconRect, AppIcons::pixmap(m_icon, iconColor, kIconSize, devicePixelRatioF()));
    p.setPen(textColor);
    p.setFont(font());
    // QRect::right() is the last pixel inside, here 12 + 20 - 1 = 31, so the text starts at 44, 12
    // px after the icon. In a row 180 px wide it gets 180 - 31 - 13 - 8 = 128 px, which leaves 8
    // px free on the right.
    const QRect textRect(iconRect.right() + 13, 0, width() - iconRect.right() - 13 - 8, height());
    p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
}

void NavEntry::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NavEntry::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}
