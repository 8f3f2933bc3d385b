/*
 * Paints the face of a card from a cached pixmap and draws the border over it. rebuild() renders
 * the picture and the shade into m_background; paintEvent() copies the exposed part from there and
 * then draws the ring that follows from the flags given to setBorder(). The source pictures are
 * loaded once and shared by the instances.
 */
#include "screens/monitoring/TablePicture.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kRadius = 16;
const QColor kBrightGreen(0x22, 0xFF, 0x88);
const QColor kRed(0xEF, 0x44, 0x44);
const QColor kFeltGreen(0x0F, 0x3D, 0x2E);

const QPixmap &tablePicture()
{
    static const QPixmap picture(QStringLiteral(":/assets/table.webp"));
    return picture;
}

// The table seen from above, turned to lie along the card's longer side.
const QPixmap &tablePictureUpright()
{
    static const QPixmap picture = tablePicture().isNull()
                                       ? QPixmap()
                                       : tablePicture().transformed(QTransform().rotate(90), Qt::SmoothTransformation);
    return picture;
}

} // namespace

TablePicture::TablePicture(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("tablePicture"));
    // A tap on the bare card is the card's (it selects the table).
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TablePicture::setBorder(bool limitReached, bool blinkOn, bool selected)
{
    if (limitReached == m_limitReached && blinkOn == m_blinkOn && selected == m_selected)
        return;
    m_limitReached = limitReached;
    m_blinkOn = blinkOn;
    m_selected = selected;
    // Only the ring: the controls inside stay as they are.
    update(borderRegion());
}

QRegion TablePicture::borderRegion() const
{
    return QRegion(rect()) - QRegion(rect().adjusted(4, 4, -4, -4));
}

void TablePicture::rebuild()
{
    const qreal dpr = devicePixelRatioF();
    // Made in device pixels: a 200 x 300 card at a ratio of 1.5 gets 300 x 450, and the painter
    // below still works in card coordinates.
    QPixmap bg(size() * dpr);
    bg.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content, and the corners outside the rounded clip are not painted
    // over.
    bg.fill(Qt::transparent);
    QPainter p(&bg);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.setClipPath(shape);
    const bool portrait = height() > width();
    const QPixmap &landscape = tablePicture();
    const QPixmap &picture = portrait && landscape.width() > landscape.height() ? tablePictureUpright() : landscape;
    if (picture.isNull()) {
        p.fillRect(rect(), kFeltGreen);
    } else {
        // Covers the card and lets the clip cut the overhang: a 600 x 400 picture on a 300 x 240
        // card scales to 360 x 240 and starts at x = -30.
        const QSize scaled = picture.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        p.drawPixmap(target, picture);
    }
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, QColor(0, 0, 0, 120));
    shade.setColorAt(0.45, QColor(0, 0, 0, 150));
    shade.setColorAt(1, QColor(0, 0, 0, 215));
    p.fillRect(rect(), shade);
    m_background = bg;
}

void TablePicture::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

void TablePicture::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    // Catches a changed pixel ratio, which can come without a resize.
    if (m_background.size() != size() * devicePixelRatioF())
        rebuild();
    const QRect r = event->rect();
    const qreal dpr = m_background.devicePixelRatio();
    p.drawPixmap(r, m_background, QRectF(r.topLeft() * dpr, r.size() * dpr));

    QColor ring;
    qreal width = 0;
    // The limit goes before the selection, so in the off phase of the blink a selected table shows
    // no ring.
    if (m_limitReached) {
        width = 3;
        ring = m_blinkOn ? kRed : QColor(Qt::transparent);
    } else if (m_selected) {
        width = 2;
        ring = kBrightGreen;
    }
    if (width > 0 && ring.alpha() > 0) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(ring, width));
        p.setBrush(Qt::NoBrush);
        // A pen straddles its path. Moving a 3 px ring in by 1.5 and using radius 14.5 puts its
        // outer edge on the card's edge with radius 16.
        const qreal half = width / 2;
        p.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kRadius - half, kRadius - half);
    }
}
