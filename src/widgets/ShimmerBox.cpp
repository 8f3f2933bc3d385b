/*
 * Paints one rounded rectangle, with the brush of the AppShimmer around it or in flat grey when
 * there is none. A side given a positive size is fixed.
 */
#include "widgets/ShimmerBox.h"

#include "core/theme/AppColorScheme.h"
#include "widgets/AppShimmer.h"

#include <QPainter>

ShimmerBox::ShimmerBox(int width, int height, qreal cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_radius(cornerRadius)
{
    setSizePolicy(width > 0 ? QSizePolicy::Fixed : QSizePolicy::Expanding,
                  height > 0 ? QSizePolicy::Fixed : QSizePolicy::Expanding);
    if (width > 0)
        setFixedWidth(width);
    if (height > 0)
        setFixedHeight(height);
}

void ShimmerBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const AppShimmer *shimmer = nullptr;
    // The nearest AppShimmer is looked up at each paint, so a box may be created without a parent
    // and placed in one later.
    for (QWidget *w = parentWidget(); w && !shimmer; w = w->parentWidget())
        shimmer = qobject_cast<const AppShimmer *>(w);
    p.setBrush(shimmer ? shimmer->brushFor(this) : QBrush(AppColors::lightLine));
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}
