#pragma once

#include <QColor>
#include <QFont>
#include <QString>

struct AppColorScheme;
class QWidget;

// One named text style: the Inter font at its size, weight and letter spacing,
// and the colour it is drawn in.
struct AppTextStyle
{
    QFont font;
    QColor color;

    // Sets the font and the text colour on a label or any other widget. The colour
    // goes through the widget's own style sheet so the application style sheet
    // cannot override it.
    void applyTo(QWidget *widget) const;
    // "font-family: …; font-size: …px; font-weight: …; color: …;" for style sheets.
    QString css() const;
};

// The program's text styles. The plain factories give the fixed light version;
// the `…Of` variants take their colour from a scheme (usually AppTheme::colors()).
// Sizes are logical pixels.
namespace AppTextStyles {

// Inter at `px` logical pixels, the given weight and letter spacing (in pixels).
QFont font(int px, QFont::Weight weight = QFont::Normal, qreal letterSpacing = 0);

AppTextStyle heading(); // 24 semi-bold, −0.3, textPrimary
AppTextStyle title(); // 20 semi-bold, textPrimary
AppTextStyle subtitle(); // 18 medium, textPrimary
AppTextStyle label(); // 14 medium, textPrimary
AppTextStyle bodySmall(); // 14 regular, textSecondary
AppTextStyle caption(); // 12 regular, textSecondary
AppTextStyle buttonText(); // 15 semi-bold, 0.2, white

AppTextStyle headingOf(const AppColorScheme &colors);
AppTextStyle titleOf(const AppColorScheme &colors);
AppTextStyle subtitleOf(const AppColorScheme &colors);
AppTextStyle labelOf(const AppColorScheme &colors);
AppTextStyle bodySmallOf(const AppColorScheme &colors);
AppTextStyle captionOf(const AppColorScheme &colors);

} // namespace AppTextStyles
