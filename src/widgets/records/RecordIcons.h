#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// Line icons of the record tabs that the shared, shell and monitoring sets lack,
// drawn in any colour through the shared line-icon renderer.
namespace RecordIcons {

enum class Name {
    CloudCheck,
    Refresh,
    Pencil,
    PersonAdd,
    Wallet,
    ChevronRight,
    Inbox,
    Cart,
    Tag,
    Calendar,
    Document,
    Store
};

QPixmap pixmap(Name name, const QColor &color, int size, qreal devicePixelRatio = 2.0);
QIcon icon(Name name, const QColor &color, int size = 18);

} // namespace RecordIcons
