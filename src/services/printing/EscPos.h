#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The few ESC/POS commands a receipt needs, for an 80 mm printer: 576 dots across
// (72 mm at 203 dpi), 48 characters a line in font A.
//
// Text goes out in code page PC437 (ESC t 0), which every ESC/POS printer knows
// and which holds the box-drawing line "─" the receipt's dividers use. What
// PC437 lacks is replaced: the rupee sign by "Rs", typographic quotes and dashes
// by their plain forms, accented letters it does not have by the bare letter,
// anything else by "?". Control characters never reach the printer as such: a
// name holding ESC or GS must not be able to send a command.
namespace EscPos {

constexpr int kPaperDots = 576;
constexpr int kLogoMaxHeight = 192; // about 24 mm of paper

QByteArray initialize(); // ESC @, then ESC t 0 (PC437)
QByteArray encodeText(const QString &text);
QByteArray feedAndCut(int lines = 4); // ESC d n, GS V 0 (full cut)

// The picture scaled to fit 576 × 192 dots (keeping its shape), laid on white,
// centred across the paper, dithered (Floyd–Steinberg) to black and white and
// written as GS v 0 raster bands. Empty when the picture is empty or all white.
QByteArray rasterImage(const QImage &image);

// The dithered 1-bit picture rasterImage sends, 576 dots wide; exposed so the
// scaling and the dithering can be looked at on their own.
QImage ditheredLogo(const QImage &image);

} // namespace EscPos
