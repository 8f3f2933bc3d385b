#pragma once

#include <QString>

class QWidget;

// The floating message at the bottom of the window: white text on a dark pill
// (or on green, red or amber by kind), 16 px above the window's bottom edge.
// There is only ever one: a new message replaces the one on screen. It goes
// away by itself after its time.
class Toast
{
public:
    enum class Kind { Info, Success, Error, Warning };

    // Shows `text` over the window (or open dialog) that holds `anyWidget` for
    // `ms` milliseconds. Returns the message widget (object name "toast", its
    // text label "toastText"), owned by that window.
    static QWidget *show(QWidget *anyWidget, const QString &text, Kind kind = Kind::Info, int ms = 3000);
    // The message on screen, or nullptr.
    static QWidget *current();
    // The text of the message on screen, or an empty string.
    static QString currentText();
    // Removes the message on screen at once.
    static void dismiss();
};
