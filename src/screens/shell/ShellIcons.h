#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// Line icons of the signed-in shell, its navigation and the PIN lock, drawn from
// small vector shapes in any colour (selected green, idle slate, sign-out red).
namespace ShellIcons {

enum class Name {
    House,
    Table,
    People,
    Box,
    Receipt,
    History,
    Coin,
    Gear,
    Menu,
    Grid,
    LogOut,
    ArrowLeft,
    Shield,
    Backspace,
    Info,
};

QPixmap pixmap(Name name, const QColor &color, int size, qreal devicePixelRatio = 2.0);
QIcon icon(Name name, const QColor &color, int size = 20);

} // namespace ShellIcons
