#pragma once

#include <QColor>
#include <QRect>
#include <QString>

class QPainter;

// Small painted pieces the admin tabs' rows share.
namespace RecordPaint {

// The sync state: a dot and "Synced" (green) or "Pending" (amber), at the left of `cell`.
void syncState(QPainter &p, const QRect &cell, bool synced);
// A pill with its text, from the left of `box` (or its right); its width.
int pill(QPainter &p, const QRect &box, const QString &text, const QColor &ink, const QColor &fill,
         bool alignRight = false, int fontPx = 11);
// The text cut to the width with an ellipsis.
QString elided(const QPainter &p, const QString &text, int width);
qreal dprOf(const QPainter &p);

} // namespace RecordPaint
