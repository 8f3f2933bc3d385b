#pragma once

#include <QString>

class AppDialog;
class AppFormField;
class QLabel;
class QVBoxLayout;
class QWidget;

// Small pieces the member dialogs share.
namespace memberForm {

// Number of decimal digits in a text.
int digitCount(const QString &text);
// The phone rule of the member dialogs on a full phone text ("+92" and the
// national number): "too short" below twelve digits. Empty and a bare "+92"
// pass here; the caller decides whether the phone is required.
bool isTooShort(const QString &fullPhone);
// Why a national number is no possible phone number of its country; empty when
// it is one, and for an empty field (the caller decides whether one is required).
QString phoneProblem(const QString &region, const QString &national);
// A centred text label in the dialogs' style.
QLabel *text(const QString &value, int px, int weight, const QString &color, QWidget *parent);
// The dialogs' card: the title, the close button, 460 px wide; answers the
// layout of the body the fields go in (not yet set as the dialog's content).
QVBoxLayout *startForm(AppDialog *dialog, const QString &title);
// "FULL NAME" and its field: the person icon, "e.g. Ali Ahmed", 100 characters.
void addNameField(QVBoxLayout *layout, AppFormField *name);

} // namespace memberForm
