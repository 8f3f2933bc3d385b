/*
 * Paints a button whose look follows a sync source: busy, up to date, or a number of changes
 * waiting. setSource() subscribes to the source, and each notice runs refresh(), which reads the
 * state anew, picks the look and starts or stops the spinning arc. Painting and the size hint use
 * that stored look and do not ask the source. A click starts a sync only with a valid source that
 * is idle.
 */
#include "widgets/records/SyncButton.h"

#include "core/theme/AppColorScheme.h"
#include "core/theme/AppTextStyles.h"
#include "widgets/AppIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

// A running sync hides the count: (true, 5) gives "SYNCING...", (false, 3) gives "SYNC (3)". Zero
// and below read as synced.
SyncButton::Look SyncButton::lookFor(bool syncing, int unsyncedCount)
{
    if (syncing)
        return {State::Syncing, tr("SYNCING..."), AppColors::mutedSlate};
    if (unsyncedCount < 1)
        return {State::Synced, tr("SYNCED"), QColor(0x22C55E)};
    return {State::Pending, tr("SYNC (%1)").arg(unsyncedCount), QColor(0xF59E0B)};
}

SyncButton::SyncButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_look(lookFor(false, 0))
    , m_spin(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("syncButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(AppTextStyles::font(12, QFont::Bold, 0.4));
    // One full turn in degrees every 900 ms, repeated until stopped. The value is read in
    // paintEvent(), so each change just asks for a repaint.
    m_spin->setStartValue(0);
    m_spin->setEndValue(360);
    m_spin->setDuration(900);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Read the flag again: a press queued behind the start of a sync must not
        // start a second one.
        if (m_source.isValid() && !m_source.isSyncing())
            m_source.syncNow();
    });
}

void SyncButton::setSource(SyncSource source)
{
    // The old subscription goes first, otherwise the former source would keep refreshing this
    // button.
    disconnect(m_connection);
    m_source = std::move(source);
    if (m_source.isValid())
        m_connection = m_source.subscribe(this, [this] { refresh(); });
    refresh();
}

void SyncButton::refresh()
{
    // Without a valid source the button looks synced, with nothing pending.
    const bool syncing = m_source.isValid() && m_source.isSyncing();
    const int pending = m_source.isValid() ? m_source.unsyncedCount() : 0;
    m_look = lookFor(syncing, pending);
    setText(m_look.caption);
    setToolTip(syncing ? QString() : tr("Send changes to the club service and fetch its copy"));
    if (syncing)
        m_spin->start();
    else
        m_spin->stop();
    // The caption's width decides the size hint, so the layout has to be told when the text
    // changes.
    updateGeometry();
    update();
}

QSize SyncButton::sizeHint() const
{
    const int textWidth = fontMetrics().horizontalAdvance(m_look.caption);
    // Left margin, icon, gap, text and right margin: a text 60 wide gives 114. paintEvent() places
    // icon and text with the same 14, 16 and 8, so the two must change together.
    return {14 + 16 + 8 + textWidth + 16, 40};
}

void SyncButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SyncButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SyncButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = m_look.color;
    QColor fill = color;
    // No hover tint during a sync, as a click does nothing then.
    fill.setAlphaF(m_hover && m_look.state != State::Syncing ? 0.18f : 0.10f);
    QColor outline = color;
    outline.setAlphaF(0.45f);
    // Half a pixel inwards puts the 1-pixel outline on pixel centres, so it stays sharp and is not
    // cut off at the edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(outline, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 10, 10);
    if (hasFocus()) {
        p.setPen(QPen(color, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 9, 9);
    }

    const QRectF iconBox(14, (height() - 16) / 2.0, 16, 16);
    if (m_look.state == State::Syncing) {
        p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise. The minus sign makes
        // the arc turn clockwise: at 90 degrees it starts at -1440. Its length stays at three
        // quarters of a circle.
        p.drawArc(iconBox.adjusted(1.5, 1.5, -1.5, -1.5), -m_spin->currentValue().toInt() * 16, 270 * 16);
    } else {
        const QPixmap icon = m_look.state == State::Synced
                                 ? AppIcons::pixmap(AppIcons::Name::CloudCheck, color, 16, devicePixelRatioF())
                                 : AppIcons::pixmap(AppIcons::Name::Sync, color, 16, devicePixelRatioF());
        p.drawPixmap(iconBox.topLeft(), icon);
    }
    p.setPen(color);
    p.setFont(font());
    p.drawText(QRectF(iconBox.right() + 8, 0, width() - iconBox.right() - 8, height()),
               Qt::AlignVCenter | Qt::AlignLeft, m_look.caption);
}
