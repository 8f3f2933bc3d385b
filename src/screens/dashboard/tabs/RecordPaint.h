#pragma once

#include "widgets/records/RecordRowDelegate.h"

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <functional>

class QPainter;

// Small painted pieces the admin tabs' rows share.
namespace RecordPaint {

// The sync state (a row's is_synced): a dot and "Synced" (green), "Refused" (red: the
// service will not take it until it is edited) or "Pending" (amber), at the left of `cell`.
void syncState(QPainter &p, const QRect &cell, int isSynced);
// A pill with its text, from the left of `box` (or its right); its width.
int pill(QPainter &p, const QRect &box, const QString &text, const QColor &ink, const QColor &fill,
         bool alignRight = false, int fontPx = 11);
// The text cut to the width with an ellipsis.
QString elided(const QPainter &p, const QString &text, int width);
qreal dprOf(const QPainter &p);

// Icons a row draws, by the delegate's own key and the screen density.
using IconCache = RowIconCache;
// The icon under `key` at this density, drawn once with `draw`.
QPixmap cachedIcon(IconCache &cache, int key, qreal dpr, const std::function<QPixmap()> &draw);
// The tinted square (or circle) with the row's 18 px symbol in its middle.
void iconTile(QPainter &p, const QRect &box, const QColor &fill, const QPixmap &icon, bool round = false);
// A name over its code (a row number, a member code), both cut to `box`'s width.
void nameOverCode(QPainter &p, const QString &name, const QString &code, const QRect &box);
// The pencil "Edit" and the bin "Delete" buttons, reported as `editId` and `removeId`.
QList<RowAction> editAndDelete(const QString &editId, const QString &removeId);

} // namespace RecordPaint

// The row buttons of a tab whose rows can be edited and deleted, as
// actionTriggered reports them.
namespace editDeleteActions {
inline const QString edit = QStringLiteral("edit");
inline const QString remove = QStringLiteral("delete");
QList<RowAction> all();
} // namespace editDeleteActions
