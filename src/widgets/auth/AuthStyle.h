#pragma once

#include "core/theme/AppColorScheme.h"
#include "widgets/AppIcons.h"

#include <QFont>
#include <optional>
#include <QString>

class QLabel;
class QPushButton;
class QFrame;
class QScrollArea;
class QWidget;

// Small builders the sign-in screens share, so the four screens speak with one
// voice: labels in a given font and colour, icons, links, the club's emblem and
// the light look of the desktop layouts.
namespace AuthStyle {

// The brand panel's green, deep and light ends.
inline const QColor brandDeep{0x06, 0x4E, 0x3B};
inline const QColor brandLight{0x10, 0xB9, 0x81};

QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent,
              Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter, bool wrap = true);
QLabel *icon(AppIcons::Name name, const QColor &color, int size, QWidget *parent);
// The club's logo image.
QLabel *logo(int size, QWidget *parent);
// The rounded square with the sports-bar icon of the brand panels.
QLabel *emblem(int size, QWidget *parent);
// A text button in the accent colour ("Forgot Password?", "Back to Login").
QPushButton *link(const QString &text, QWidget *parent, std::optional<AppIcons::Name> leadingIcon = std::nullopt);

// A scroll area showing `column` centred, at most `maxWidth` wide, over a
// transparent background.
QScrollArea *centeredScroll(QWidget *column, int maxWidth, QWidget *parent);
// The desktop layouts' form side (object name "formPanel"): `form` centred on a
// plain `background`, at most `maxWidth` wide, scrolling when the window is short.
QFrame *formPanel(QWidget *form, int maxWidth, const QColor &background, QWidget *parent);

// The desktop layouts stay light whatever the system's appearance: the page gets
// the light scheme's palette and style sheet.
void useLightScheme(QWidget *page);

} // namespace AuthStyle
