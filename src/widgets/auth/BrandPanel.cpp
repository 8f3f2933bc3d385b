/*
 * Paints the backdrop straight onto the widget, while whatever is put into the content layout lies
 * above it as child widgets. The backdrop is chosen once in the constructor, which also loads the
 * photograph; each paint then works from the current size, so resizing needs no extra handling.
 */
#include "widgets/auth/BrandPanel.h"

#include "widgets/auth/AuthStyle.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace {
constexpr int dotSpacing = 28;
}

BrandPanel::BrandPanel(Backdrop backdrop, QWidget *parent)
    : QWidget(parent)
    , m_backdrop(backdrop)
    , m_content(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("brandPanel"));
    m_content->setContentsMargins(56, 48, 56, 48);
    m_content->setSpacing(0);
    // If the image can't be loaded, m_photo stays null and paintEvent() falls through to the dots,
    // though backdrop() still reports Photo.
    if (backdrop == Backdrop::Photo)
        m_photo.load(QStringLiteral(":/assets/table.webp"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void BrandPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();

    if (m_backdrop == Backdrop::Photo && !m_photo.isNull()) {
        // Cover the panel, cropping the photograph's overflow evenly on both sides.
        const QSize scaled = m_photo.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        // The overflowing side gets a negative offset: a photograph scaled to 1600 × 800 on a 600
        // wide panel starts at x = -500.
        const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(target, m_photo);
        QLinearGradient veil(r.topLeft(), r.bottomRight());
        QColor deep = AuthStyle::brandDeep;
        deep.setAlphaF(0.90f);
        QColor light = AuthStyle::brandLight;
        light.setAlphaF(0.78f);
        veil.setColorAt(0, deep);
        veil.setColorAt(1, light);
        p.fillRect(r, veil);
        return;
    }

    QLinearGradient fill(r.topLeft(), r.bottomRight());
    fill.setColorAt(0, AuthStyle::brandLight);
    fill.setColorAt(1, QColor(0x04, 0x78, 0x57));
    p.fillRect(r, fill);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 34));
    // Starting at half the spacing puts the dots at 14, 42, 70 and so on, clear of the top and
    // left edges.
    for (int y = dotSpacing / 2; y < height(); y += dotSpacing)
        for (int x = dotSpacing / 2; x < width(); x += dotSpacing)
            p.drawEllipse(QPointF(x, y), 1.5, 1.5);
}
