#pragma once

#include <QColor>
#include <QWidget>

class QLabel;
struct AppColorScheme;

// The line under a form field that carries its message: a small alert icon and
// the text in the theme's error colour, hidden while there is no message. Also
// the colours a boxed input takes by its state, so every form field looks alike.
class FieldErrorRow : public QWidget
{
    Q_OBJECT
public:
    // `labelName` names the text label (tests look it up).
    FieldErrorRow(const QString &labelName, QWidget *parent);

    // Shows `error`, or hides the row when it is empty.
    void setError(const QString &error);
    // Takes the theme's current error colour.
    void restyle();

    // The outline, fill and text colours of a field's box.
    struct Tone
    {
        QColor outline;
        QColor fill;
        QColor ink;
    };
    static Tone toneOf(const AppColorScheme &colors, bool error, bool focused);
    // The style of the line edit inside a field's box.
    static QString inputStyle(const QColor &ink);

private:
    QLabel *m_icon;
    QLabel *m_label;
};
