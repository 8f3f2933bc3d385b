#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// Line icons of the table control, pricing and club settings tabs that the
// other icon sets lack, drawn through the shared line-icon renderer.
namespace AdminIcons {

enum class Name { Timer, Swap, Drink, Upload, Image, BrokenImage, Key, Tune, Printer, Rupee, Plus, Tick };

QPixmap pixmap(Name name, const QColor &color, int size, qreal devicePixelRatio = 2.0);
QIcon icon(Name name, const QColor &color, int size = 18);

} // namespace AdminIcons
