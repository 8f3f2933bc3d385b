#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The line icons the shared controls draw, made from small built-in vector
// shapes in any colour, so that an icon can follow the theme (focused green,
// idle grey, error red) without a file per colour.
namespace AppIcons {

enum class Name {
    Eye,
    EyeOff,
    Lock,
    Search,
    Close,
    ChevronDown,
    Check,
    AlertCircle,
    Info,
    Warning,
    Trash,
    Phone,
    Mail,
    Person,
    Block,
};

// A pixmap of `size` logical pixels for the given device pixel ratio.
QPixmap pixmap(Name name, const QColor &color, int size, qreal devicePixelRatio = 2.0);

// Any line drawing in the same style: `shape` is the SVG inside a 24-unit box,
// stroked 2 units wide with round ends in `color` (its alpha as opacity). The
// other icon sets of the program draw their own shapes through this.
QPixmap linePixmap(const char *shape, const QColor &color, int size, qreal devicePixelRatio = 2.0);
QIcon icon(Name name, const QColor &color, int size = 20);

} // namespace AppIcons
