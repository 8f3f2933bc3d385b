/*
 * Paints a form button by hand and swaps its label for three bouncing dots while work is under
 * way. setBusy() is the switch: it gives m_fade a new target, starts or stops m_cycle, and sets
 * the flag that the mouse and key handlers test before they let a press through. Animation ticks,
 * theme changes and hover changes only request a repaint. paintEvent() then reads the current
 * values of both animations and the flags, so the picture always follows from that state.
 */
#include "widgets/PrimaryButton.h"

#include "core/theme/AppTextStyles.h"
#include "core/theme/AppTheme.h"

#include <QEasingCurve>
#include <QKeyEvent>
#include <QFocusEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

constexpr int dotSize = 7;
constexpr int dotGap = 3; // on each side of a dot
// Height of a jump in pixels. paintEvent() also moves the dots down by half of it, so they travel
// from 3.5 px below the middle of the button to 3.5 px above it.
constexpr int bounce = 7;

// How far a dot is lifted (0..1) at `t` of the cycle, rising during the first
// half of [from, to] and falling during the second.
qreal lift(qreal t, qreal from, qreal to)
{
    // Outside its window a dot rests. Inside, it slows towards the top and speeds up on the way
    // down: for the window 0.2 to 0.65 the top is at 0.425, and both t = 0.3125 (halfway up) and t
    // = 0.5375 (halfway down) give 0.75.
    if (t <= from || t >= to)
        return 0;
    const qreal mid = (from + to) / 2;
    if (t < mid)
        return QEasingCurve(QEasingCurve::OutQuad).valueForProgress((t - from) / (mid - from));
    return 1 - QEasingCurve(QEasingCurve::InQuad).valueForProgress((t - mid) / (to - mid));
}

} // namespace

PrimaryButton::PrimaryButton(const QString &label, QWidget *parent)
    : QAbstractButton(parent)
    , m_fade(new QVariantAnimation(this))
    , m_cycle(new QVariantAnimation(this))
{
    setText(label);
    setFont(AppTextStyles::buttonText().font);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(50);

    m_fade->setDuration(220);
    m_fade->setStartValue(0.0);
    // Both ends are 0, so the label is fully shown until setBusy() sets another target.
    m_fade->setEndValue(0.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    m_cycle->setDuration(900);
    m_cycle->setStartValue(0.0);
    m_cycle->setEndValue(1.0);
    m_cycle->setLoopCount(-1);
    connect(m_cycle, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&AppTheme::instance(), &AppTheme::changed, this, qOverload<>(&QWidget::update));
}

void PrimaryButton::setBusy(bool busy)
{
    // Without this, a repeated call with the same state would start the 220 ms fade over again.
    if (busy == m_busy)
        return;
    m_busy = busy;
    // A press already under way must not complete into a click.
    if (busy)
        setDown(false);
    // The value reached so far becomes the new start, so a change of state in mid-fade does not
    // jump: leaving busy at 0.6 fades from 0.6 back to 0. It must be read before the start and end
    // values are changed.
    const qreal from = m_fade->currentValue().toDouble();
    m_fade->stop();
    m_fade->setStartValue(from);
    m_fade->setEndValue(busy ? 1.0 : 0.0);
    m_fade->start();
    // A stopped cycle keeps its last value, so the dots stand still while they fade out.
    if (busy)
        m_cycle->start();
    else
        m_cycle->stop();
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void PrimaryButton::setIcon(std::optional<AppIcons::Name> icon)
{
    m_icon = icon;
    // An icon changes sizeHint(), so the layout has to ask for it again.
    updateGeometry();
    update();
}

void PrimaryButton::setButtonHeight(int height)
{
    setFixedHeight(height);
}

QSize PrimaryButton::sizeHint() const
{
    // A label 100 px wide gives 148, or 174 with an icon: 18 px for the icon and 8 px for the gap,
    // the same space paintEvent() reserves.
    int w = fontMetrics().horizontalAdvance(text()) + 48;
    if (m_icon)
        w += 18 + 8;
    return {w, height()};
}

QSize PrimaryButton::minimumSizeHint() const
{
    return {80, height()};
}

bool PrimaryButton::hitButton(const QPoint &pos) const
{
    // QAbstractButton asks this before it reacts to a mouse press, so a busy button ignores the
    // mouse while staying enabled and keeping its normal colours.
    return !m_busy && QAbstractButton::hitButton(pos);
}

void PrimaryButton::keyPressEvent(QKeyEvent *event)
{
    // Accepting the key ends its journey here. An ignored Return would go on to the parent, where
    // a dialog may press its default button.
    if (m_busy && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        event->accept();
        return;
    }
    // These keys click on the press itself; repeats are swallowed, so holding the key down gives
    // one click.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void PrimaryButton::keyReleaseEvent(QKeyEvent *event)
{
    // QAbstractButton clicks when Space is released, so the release has to be held back as well as
    // the press.
    if (m_busy && event->key() == Qt::Key_Space) {
        event->accept();
        return;
    }
    QAbstractButton::keyReleaseEvent(event);
}

void PrimaryButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PrimaryButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void PrimaryButton::paintEvent(QPaintEvent *)
{
    const AppColorScheme &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    QColor fill = (m_hover && !m_busy) ? c.primaryHover : c.primary;
    QColor ink = Qt::white;
    if (!isEnabled()) {
        fill.setAlphaF(0.45f);
        ink.setAlphaF(0.6f);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 12, 12);
    if (m_keyboardFocus && hasFocus() && isEnabled()) {
        p.setPen(QPen(QColor(255, 255, 255, 150), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(3, 3, -3, -3), 9, 9);
    }

    // In mid-fade both layers are drawn and their opacities add up to 1: at 0.25 the label has 75
    // % and the dots 25 %.
    const qreal fade = m_fade->currentValue().toDouble();
    if (fade < 1.0) {
        p.setOpacity(1.0 - fade);
        p.setFont(font());
        const int textWidth = fontMetrics().horizontalAdvance(text());
        const int iconSpace = m_icon ? 18 + 8 : 0;
        // Icon, gap and label are centred as one group. With a width of 300, a label of 100 and an
        // icon, the icon starts at 87 and the text at 113.
        int x = (width() - textWidth - iconSpace) / 2;
        if (m_icon) {
            p.drawPixmap(x, (height() - 18) / 2, AppIcons::pixmap(*m_icon, ink, 18, devicePixelRatioF()));
            x += iconSpace;
        }
        p.setPen(ink);
        p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
    if (fade > 0.0) {
        p.setOpacity(fade);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        const qreal t = m_cycle->currentValue().toDouble();
        // Each dot starts 0.2 of a cycle (180 ms) after the one before it, so the jumps overlap.
        // From 0.85 on all three rest until the next loop.
        const qreal windows[3][2] = {{0.0, 0.45}, {0.2, 0.65}, {0.4, 0.85}};
        const int cell = dotSize + 2 * dotGap;
        // Three cells of 13 px take 39 px; in a button 300 px wide the first dot's left edge is at
        // 130.5 + 3 = 133.5.
        const qreal left = (width() - 3 * cell) / 2.0 + dotGap;
        for (int i = 0; i < 3; ++i) {
            const qreal y = (height() - dotSize) / 2.0 - bounce * lift(t, windows[i][0], windows[i][1]) + bounce / 2.0;
            p.drawEllipse(QRectF(left + i * cell, y, dotSize, dotSize));
        }
    }
}

void PrimaryButton::focusInEvent(QFocusEvent *event)
{
    // A mouse click gives focus too, so only the reason tells whether the keyboard brought it
    // here.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason
                      || event->reason() == Qt::ShortcutFocusReason;
    QAbstractButton::focusInEvent(event);
}

void PrimaryButton::focusOutEvent(QFocusEvent *event)
{
    m_keyboardFocus = false;
    QAbstractButton::focusOutEvent(event);
}
