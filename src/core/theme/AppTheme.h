#pragma once

#include "core/theme/AppColorScheme.h"

#include <QObject>

class QApplication;
class QPalette;

// The theme of the whole application: one palette and one application style
// sheet built from a colour scheme, so every standard control (line edits, push
// buttons, check boxes, menus, scroll bars, tool tips…) takes the shared look
// without each screen styling it. Custom controls read `colors()` when painting
// and repaint on `changed()`.
//
// Light or dark: TAVREL_THEME=dark|light in the environment wins; otherwise the
// platform palette the application starts with decides (a dark window colour
// means the system asks for a dark appearance). Qt 6.4 has no colour-scheme
// hint, so a change of the system appearance while running is not followed.
class AppTheme : public QObject
{
    Q_OBJECT
public:
    static AppTheme &instance();

    // Applies the scheme application-wide: Fusion style, Inter 14 px, palette and
    // style sheet. Safe to call again to switch.
    static void apply(QApplication &app, bool dark);
    // Chooses light or dark as described above and applies it.
    static void applyForSystem(QApplication &app);
    // True when the environment or the platform palette asks for dark.
    static bool systemPrefersDark(const QPalette &platformPalette);

    static const AppColorScheme &colors();
    static bool isDark();

    static QPalette paletteFor(const AppColorScheme &colors);
    static QString styleSheetFor(const AppColorScheme &colors);

signals:
    // After a new scheme has been applied.
    void changed();

private:
    AppTheme() = default;
    AppColorScheme m_colors = AppColorScheme::light();
    bool m_dark = false;
};
