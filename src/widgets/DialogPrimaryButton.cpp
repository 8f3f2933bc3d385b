/*
 * Paints a filled button by hand, with states for hover, disabled, loading and keyboard focus.
 * Event handlers and setters only record state and request a repaint; paintEvent derives the whole
 * look from it. While loading, an endless animation supplies the spinner's angle and triggers the
 * repaints, and the button is disabled.
 */
#include "widgets/DialogPrimaryButton.h"

#include "core/theme/AppTextStyles.h"

#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

DialogPrimaryButton::DialogPrimaryButton(const QString &text, QWidget *parent)
    : QAbstractButton(parent)
    , m_color(0x10B981)
    , m_spin(new QVariantAnimation(this))
{
    setText(text);
    setFont(AppTextStyles::font(14, QFont::DemiBold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // One turn takes 900 ms, and a loop count of -1 repeats it until stop().
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(900);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void DialogPrimaryButton::setLoading(bool loading)
{
    // A repeated setLoading(true) must not get past here: it would record the button as disabled
    // before loading, and it would then stay disabled afterwards.
    if (loading == m_loading)
        return;
    m_loading = loading;
    if (loading) {
        // Read before setEnabled(false), so that a button disabled beforehand is still disabled
        // when loading ends.
        m_enabledBeforeLoading = isEnabled();
        setEnabled(false);
        m_spin->start();
    } else {
        m_spin->stop();
        // Restores the recorded state, which overrides any setEnabled() call made during loading.
        setEnabled(m_enabledBeforeLoading);
    }
    update();
}

void DialogPrimaryButton::setColor(const QColor &color)
{
    m_color = color;
    update();
}

QSize DialogPrimaryButton::sizeHint() const
{
    const int iconRoom = icon().isNull() ? 0 : iconSize().width() + 8;
    // 20 px of padding on each side, and at least 96 in all: a 60 px label gives 100, a 40 px
    // label gives 80 and so 96. An icon adds its width and an 8 px gap.
    const int w = fontMetrics().horizontalAdvance(text()) + iconRoom + 2 * 20;
    return {qMax(w, 96), 42};
}

void DialogPrimaryButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void DialogPrimaryButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void DialogPrimaryButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_hover && isEnabled() ? m_color.darker(110) : m_color;
    // Loading also disables the button, but it keeps its colour then, so only an otherwise
    // disabled one turns grey.
    if (!isEnabled() && !m_loading)
        fill = QColor(0xCBD5E1);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 10, 10);

    if (m_loading) {
        const QRectF arc(width() / 2.0 - 9, height() / 2.0 - 9, 18, 18);
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // QPainter counts angles in sixteenths of a degree, counter-clockwise. The negated start
        // makes the arc turn clockwise, for example 90 degrees gives -1440, and the span covers
        // three quarters of the circle.
        p.drawArc(arc, int(-m_spin->currentValue().toDouble() * 16), 270 * 16);
        // Leaves out the label, the icon and the focus ring.
        return;
    }
    p.setPen(Qt::white);
    p.setFont(font());
    if (icon().isNull()) {
        p.drawText(rect(), Qt::AlignCenter, text());
    } else {
        // An icon (drawn as given, usually white) before the label, centred together.
        const QSize is = iconSize();
        const int textWidth = fontMetrics().horizontalAdvance(text());
        // With a width of 140, a 16 px icon and a 60 px label, the group is 84 wide and starts at
        // 28; the label follows at 52.
        const int left = (width() - (is.width() + 8 + textWidth)) / 2;
        p.drawPixmap(QRect(QPoint(left, (height() - is.height()) / 2), is), icon().pixmap(is, devicePixelRatioF()));
        p.drawText(QRect(left + is.width() + 8, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    if (m_keyboardFocus && hasFocus()) {
        p.setPen(QPen(QColor(255, 255, 255, 140), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 8, 8);
    }
}

void DialogPrimaryButton::focusInEvent(QFocusEvent *event)
{
    // Focus gained by Tab, Shift+Tab or a shortcut shows the ring; a mouse click does not.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
                      || event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void DialogPrimaryButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}
