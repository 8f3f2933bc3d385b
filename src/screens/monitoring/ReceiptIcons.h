#pragma once

#include <QColor>
#include <QPixmap>

// The two small line icons of the receipt dialogs, drawn in any colour.
namespace ReceiptIcons {

QPixmap receipt(const QColor &color, int size, qreal devicePixelRatio = 2.0);
QPixmap printer(const QColor &color, int size, qreal devicePixelRatio = 2.0);

} // namespace ReceiptIcons
