#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// Line icons of the monitoring screen that the shared set lacks, drawn in any
// colour.
namespace MonitoringIcons {

enum class Name { History, Food, Table, Plus, Sync, Keyboard, Dashboard, Receipt, ArrowRight };

QPixmap pixmap(Name name, const QColor &color, int size, qreal devicePixelRatio = 2.0);
QIcon icon(Name name, const QColor &color, int size = 18);

} // namespace MonitoringIcons
