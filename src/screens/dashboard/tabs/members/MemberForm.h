#pragma once

#include <QString>

class QLabel;
class QWidget;

// Small pieces the member dialogs share.
namespace memberForm {

// Number of decimal digits in a text.
int digitCount(const QString &text);
// The phone rule of the member dialogs on a full phone text ("+92" and the
// national number): "too short" below twelve digits. Empty and a bare "+92"
// pass here; the caller decides whether the phone is required.
bool isTooShort(const QString &fullPhone);
// A centred text label in the dialogs' style.
QLabel *text(const QString &value, int px, int weight, const QString &color, QWidget *parent);

} // namespace memberForm
