/*
 * Builds ready-styled widgets and hands them back with the given parent as owner. Colours and
 * pixmaps are fixed at the moment of building, so a widget made here does not follow a later theme
 * change by itself; the page around it has to be built again. formPanel() is a coloured frame
 * around centeredScroll(), which does the centring and scrolling. useLightScheme() works on a
 * whole page instead of a single widget, and nothing here keeps state between calls.
 */
#include "widgets/auth/AuthStyle.h"

#include "core/theme/AppTextStyles.h"
#include "core/theme/AppTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QSvgRenderer>

namespace AuthStyle {

QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent, Qt::Alignment alignment,
              bool wrap)
{
    auto *l = new QLabel(text, parent);
    l->setFont(font);
    // HexArgb writes the alpha into the style sheet as well; plain name() would drop it and make
    // translucent text opaque.
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    l->setAlignment(alignment);
    l->setWordWrap(wrap);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    return l;
}

QLabel *icon(AppIcons::Name name, const QColor &color, int size, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setPixmap(AppIcons::pixmap(name, color, size));
    l->setFixedSize(size, size);
    l->setStyleSheet(QStringLiteral("background: transparent;"));
    return l;
}

QLabel *logo(int size, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QStringLiteral("authLogo"));
    const qreal dpr = 2.0;
    // Twice the pixels in each direction, for sharpness on dense screens: a 48 logo is painted on
    // 96 × 96 pixels and, once the ratio is set below, still takes up 48 × 48 in the layout.
    QPixmap pm(QSize(size, size) * dpr);
    pm.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/assets/icons/tavrel.svg"));
    QPainter p(&pm);
    renderer.render(&p);
    p.end();
    pm.setDevicePixelRatio(dpr);
    l->setPixmap(pm);
    l->setFixedSize(size, size);
    l->setStyleSheet(QStringLiteral("background: transparent;"));
    return l;
}

QLabel *emblem(int size, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QStringLiteral("brandEmblem"));
    const qreal dpr = 2.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.fill(Qt::transparent);
    // Unlike in logo(), the ratio is set before painting, so the coordinates below run from 0 to
    // `size` and not to twice that.
    pm.setDevicePixelRatio(dpr);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by 1 because the 1.5 wide outline reaches 0.75 beyond the box and would otherwise
        // be cut at the pixmap's edge.
        const QRectF box(1, 1, size - 2, size - 2);
        p.setPen(QPen(QColor(255, 255, 255, 90), 1.5));
        p.setBrush(QColor(255, 255, 255, 40));
        p.drawRoundedRect(box, size * 0.28, size * 0.28);
        // Whole-number division: size 64 gives 33, and the icon then starts at (64 - 33) / 2.0 =
        // 15.5, which is why the position is a QPointF.
        const int iconSize = size * 52 / 100;
        p.drawPixmap(QPointF((size - iconSize) / 2.0, (size - iconSize) / 2.0),
                     AppIcons::pixmap(AppIcons::Name::SportsBar, Qt::white, iconSize, dpr));
    }
    l->setPixmap(pm);
    l->setFixedSize(size, size);
    l->setStyleSheet(QStringLiteral("background: transparent;"));
    return l;
}

QPushButton *link(const QString &text, QWidget *parent, std::optional<AppIcons::Name> leadingIcon)
{
    auto *b = new QPushButton(text, parent);
    b->setProperty("variant", QStringLiteral("text"));
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    b->setFont(AppTextStyles::font(14, QFont::DemiBold));
    if (leadingIcon) {
        QIcon icon;
        // One pixmap for each pixel ratio; QIcon picks the one that suits the screen.
        icon.addPixmap(AppIcons::pixmap(*leadingIcon, AppTheme::colors().primary, 16, 1.0));
        icon.addPixmap(AppIcons::pixmap(*leadingIcon, AppTheme::colors().primary, 16, 2.0));
        b->setIcon(icon);
        b->setIconSize(QSize(16, 16));
    }
    return b;
}

QFrame *formPanel(QWidget *form, int maxWidth, const QColor &background, QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("formPanel"));
    // The #formPanel selector keeps the background on this frame; a bare rule would be inherited
    // by the form's own widgets.
    panel->setStyleSheet(
        QStringLiteral("QFrame#formPanel { background-color: %1; border: none; }").arg(background.name()));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(centeredScroll(form, maxWidth, panel));
    return panel;
}

QScrollArea *centeredScroll(QWidget *column, int maxWidth, QWidget *parent)
{
    auto *scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("scrollInner"));
    inner->setAutoFillBackground(false);
    auto *rows = new QVBoxLayout(inner);
    rows->setContentsMargins(24, 32, 24, 32);
    rows->addStretch(1);
    auto *middle = new QHBoxLayout;
    // Stretches of 1 : 100 : 1 give the column nearly the full width until it reaches its maximum,
    // and the sides share the rest. With 752 available and a maximum of 420, the column's share
    // would be about 737, so it stops at 420 and about 166 stays on each side.
    middle->addStretch(1);
    column->setMaximumWidth(maxWidth);
    // Never squeezed below its natural height: a form taller than the window scrolls.
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    middle->addWidget(column, 100);
    middle->addStretch(1);
    rows->addLayout(middle);
    rows->addStretch(1);
    scroll->setWidget(inner);
    // setWidget() turns the fill on; the page behind shows through instead.
    inner->setAutoFillBackground(false);
    return scroll;
}

void useLightScheme(QWidget *page)
{
    const AppColorScheme light = AppColorScheme::light();
    page->setPalette(AppTheme::paletteFor(light));
    // Applies to the page and its descendants, and replaces a style sheet set earlier on the page
    // itself.
    page->setStyleSheet(AppTheme::styleSheetFor(light));
}

} // namespace AuthStyle
