/*
 * Builds each text style from one shared font helper and a colour. The variants that take a scheme
 * pick the colour role, and those without one pass the light scheme to them; the button style
 * alone has a fixed white.
 */
#include "core/theme/AppTextStyles.h"

#include "core/theme/AppColorScheme.h"

#include <QWidget>

namespace AppTextStyles {

QFont font(int px, QFont::Weight weight, qreal letterSpacing)
{
    QFont f(QStringLiteral("Inter"));
    f.setPixelSize(px);
    f.setWeight(weight);
    // At 0 the font keeps its default spacing. AbsoluteSpacing makes the value pixels added
    // between letters, not a percentage.
    if (letterSpacing != 0)
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

AppTextStyle headingOf(const AppColorScheme &c)
{
    return {font(24, QFont::DemiBold, -0.3), c.textPrimary};
}
AppTextStyle titleOf(const AppColorScheme &c)
{
    return {font(20, QFont::DemiBold), c.textPrimary};
}
AppTextStyle subtitleOf(const AppColorScheme &c)
{
    return {font(18, QFont::Medium), c.textPrimary};
}
AppTextStyle labelOf(const AppColorScheme &c)
{
    return {font(14, QFont::Medium), c.textPrimary};
}
AppTextStyle bodySmallOf(const AppColorScheme &c)
{
    return {font(14, QFont::Normal), c.textSecondary};
}
AppTextStyle captionOf(const AppColorScheme &c)
{
    return {font(12, QFont::Normal), c.textSecondary};
}

AppTextStyle heading()
{
    return headingOf(AppColorScheme::light());
}
AppTextStyle title()
{
    return titleOf(AppColorScheme::light());
}
AppTextStyle subtitle()
{
    return subtitleOf(AppColorScheme::light());
}
AppTextStyle label()
{
    return labelOf(AppColorScheme::light());
}
AppTextStyle bodySmall()
{
    return bodySmallOf(AppColorScheme::light());
}
AppTextStyle caption()
{
    return captionOf(AppColorScheme::light());
}
AppTextStyle buttonText()
{
    return {font(15, QFont::DemiBold, 0.2), QColor(Qt::white)};
}

} // namespace AppTextStyles

QString AppTextStyle::css() const
{
    // Each arg call fills the lowest marker left, so their order must follow %1 to %4. HexArgb
    // puts alpha first, as #AARRGGBB, so a translucent colour keeps its opacity.
    QString s = QStringLiteral("font-family: \"%1\"; font-size: %2px; font-weight: %3; color: %4;")
                    .arg(font.family())
                    .arg(font.pixelSize())
                    .arg(int(font.weight()))
                    .arg(color.name(QColor::HexArgb));
    if (font.letterSpacing() != 0)
        s += QStringLiteral(" letter-spacing: %1px;").arg(font.letterSpacing());
    return s;
}

void AppTextStyle::applyTo(QWidget *widget) const
{
    widget->setFont(font);
    // This replaces the widget's own style sheet. Having no selector, the rule also reaches its
    // child widgets.
    widget->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
}
