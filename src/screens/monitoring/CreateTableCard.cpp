/*
 * Draws the "Create Table" card and animates it between a resting and a hovered look. Enter and
 * leave events set m_hovered and run m_glow forward or backward, and each new value asks for a
 * repaint. paintEvent() turns the animation into one number t from 0 to 1 and blends the changing
 * colours with it. A click is reported on release, not on press.
 */
#include "screens/monitoring/CreateTableCard.h"

#include "core/theme/AppTextStyles.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace {
const QColor kGreen(0x10, 0xB9, 0x81);

// Blends each channel in a straight line, alpha included: t = 0 gives a, t = 1 gives b. Halfway
// between alpha 8 and alpha 30 is 19. Keep t within 0 to 1, or a channel could leave the range
// fromRgbF accepts.
QColor mix(const QColor &a, const QColor &b, qreal t)
{
    return QColor::fromRgbF(
        float(a.redF() + (b.redF() - a.redF()) * t), float(a.greenF() + (b.greenF() - a.greenF()) * t),
        float(a.blueF() + (b.blueF() - a.blueF()) * t), float(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}
} // namespace

CreateTableCard::CreateTableCard(QWidget *parent)
    : QWidget(parent)
    , m_glow(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("createTableCard"));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    m_glow->setDuration(200);
    m_glow->setStartValue(0.0);
    m_glow->setEndValue(1.0);
    connect(m_glow, &QVariantAnimation::valueChanged, this, [this] { update(); });
}

void CreateTableCard::enterEvent(QEnterEvent *)
{
    m_hovered = true;
    m_glow->setDirection(QAbstractAnimation::Forward);
    m_glow->start();
}

void CreateTableCard::leaveEvent(QEvent *)
{
    m_hovered = false;
    // If the mouse leaves while the glow is still running, the change of direction makes it fade
    // back from its current value instead of jumping, and start() has no effect on a running
    // animation. Once stopped, it plays backward from the end.
    m_glow->setDirection(QAbstractAnimation::Backward);
    m_glow->start();
}

void CreateTableCard::mousePressEvent(QMouseEvent *event)
{
    // QWidget ignores a press by default, which would pass it on to the parent. Accepting it keeps
    // the press here, so the matching release arrives here too.
    event->accept();
}

void CreateTableCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging off the card before letting go cancels the click, and other mouse buttons are
    // ignored.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

void CreateTableCard::paintEvent(QPaintEvent *)
{
    // Outside a running animation t comes from m_hovered, so the resting look is exactly 0 or 1.
    // This also covers the time before the glow has first run.
    const qreal t = m_glow->state() == QAbstractAnimation::Running ? m_glow->currentValue().toReal()
                                                                   : (m_hovered ? 1.0 : 0.0);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1 px inset leaves room for the outer half of the 1.5 px outline, which the widget's edge
    // would otherwise cut off.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);

    p.setPen(Qt::NoPen);
    p.setBrush(mix(QColor(255, 255, 255, 8), QColor(16, 185, 129, 30), t));
    p.drawRoundedRect(box, 16, 16);

    QPen dash(mix(QColor(255, 255, 255, 70), kGreen, t), 1.5);
    dash.setDashPattern({8 / 1.5, 6 / 1.5}); // in pen widths: 8 px dashes, 6 px gaps
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    QPainterPath outline;
    outline.addRoundedRect(box, 16, 16);
    p.drawPath(outline);

    // Badge, title, caption and pill, centred as one block.
    const QFont titleFont = AppTextStyles::font(18, QFont::Bold);
    const QFont captionFont = AppTextStyles::font(10, QFont::DemiBold, 1.6);
    const QFont pillFont = AppTextStyles::font(11, QFont::DemiBold);
    const int badge = 56;
    // Adds up to 158 px. The same heights and gaps are repeated in the steps of y below, so a
    // change to one must be made in both places or the block is no longer centred.
    const int blockHeight = badge + 16 + 24 + 6 + 14 + 16 + 26;
    int y = int(box.center().y()) - blockHeight / 2;
    const QPointF centre(box.center().x(), y + badge / 2.0);
    p.setPen(Qt::NoPen);
    p.setBrush(mix(QColor(255, 255, 255, 20), kGreen, t));
    p.drawEllipse(centre, badge / 2.0, badge / 2.0);
    // The plus sign: two crossing strokes reaching 10 px each way from the badge's centre.
    p.setPen(QPen(mix(QColor(255, 255, 255, 200), Qt::white, t), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(-10, 0), centre + QPointF(10, 0));
    p.drawLine(centre + QPointF(0, -10), centre + QPointF(0, 10));
    y += badge + 16;

    p.setFont(titleFont);
    p.setPen(mix(QColor(255, 255, 255, 220), Qt::white, t));
    p.drawText(QRect(0, y, width(), 24), Qt::AlignCenter, tr("Create Table"));
    y += 24 + 6;
    p.setFont(captionFont);
    p.setPen(QColor(255, 255, 255, 120));
    p.drawText(QRect(0, y, width(), 14), Qt::AlignCenter, tr("ADD A NEW UNIT TO LOUNGE"));
    y += 14 + 16;

    p.setFont(pillFont);
    const QString pill = tr("Quick Registration");
    // The 28 px are 14 px of padding on each side of the text. The pill is 26 px high, so its
    // corner radius of 13 makes the ends fully round.
    const int pillWidth = QFontMetrics(pillFont).horizontalAdvance(pill) + 28;
    const QRectF pillRect(box.center().x() - pillWidth / 2.0, y, pillWidth, 26);
    p.setPen(QPen(mix(QColor(255, 255, 255, 60), kGreen, t), 1));
    p.setBrush(mix(QColor(255, 255, 255, 10), QColor(16, 185, 129, 40), t));
    p.drawRoundedRect(pillRect, 13, 13);
    p.setPen(mix(QColor(255, 255, 255, 190), Qt::white, t));
    p.drawText(pillRect, Qt::AlignCenter, pill);
}
