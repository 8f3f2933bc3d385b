#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// Entries of a framed log block, in the order they are written.
using LogFrameValues = QList<QPair<QString, QVariant>>;

// A framed block in the debug log: a rule of 28 "━", "🔥 " title, one
// "👉 key: value" line per entry, the rule again. Absent values read "null",
// lists "[a, b]", reals with up to 15 significant digits.
void logFrame(const QString &title, const LogFrameValues &values);
