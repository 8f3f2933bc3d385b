/*
 * Paints a flat grey button by hand, with states for hover, disabled and keyboard focus. The
 * handlers record hover and the way focus arrived, and paintEvent turns these and the current
 * theme into colours.
 */
#include "widgets/DialogSecondaryButton.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "core/theme/AppTheme.h"

#include <QFocusEvent>
#include <QPainter>

DialogSecondaryButton::DialogSecondaryButton(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(text);
    setFont(AppTextStyles::font(14, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize DialogSecondaryButton::sizeHint() const
{
    // 20 px of padding on each side, with a minimum of 88: a 40 px label would need only 80, so it
    // gets 88.
    const int w = fontMetrics().horizontalAdvance(text()) + 2 * 20;
    return {qMax(w, 88), 42};
}

void DialogSecondaryButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DialogSecondaryButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void DialogSecondaryButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Colours are read at each paint and not stored, so the next repaint after a theme change uses
    // the new ones.
    const AppColorScheme &c = AppTheme::colors();
    const bool dark = AppTheme::isDark();
    const QColor fill = dark ? c.card : QColor(0xF1F5F9);
    const QColor hover = dark ? c.border : AppColors::lightDivider;
    // A disabled button keeps its plain fill under the mouse.
    p.setBrush(m_hover && isEnabled() ? hover : fill);
    p.drawRoundedRect(QRectF(rect()), 10, 10);
    p.setPen(isEnabled() ? (dark ? c.textSecondary : QColor(0x475569)) : c.hint);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, text());
    if (m_keyboardFocus && hasFocus()) {
        p.setPen(QPen(AppColors::mutedSlate, 1.5));
        p.setBrush(Qt::NoBrush);
        // Inset by 1 px with the radius reduced from 10 to 9, so the ring runs parallel to the
        // button's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9, 9);
    }
}

void DialogSecondaryButton::focusInEvent(QFocusEvent *event)
{
    // The reason is kept because hasFocus() alone cannot tell keyboard focus from a click.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
                      || event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void DialogSecondaryButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}
