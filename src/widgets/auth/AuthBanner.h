#pragma once

#include <QFrame>

class QLabel;

// The message box at the top of a sign-in form: red for a refused login or
// recovery, green for a sent recovery mail. Hidden until it has a text.
class AuthBanner : public QFrame
{
    Q_OBJECT
public:
    enum class Kind { Error, Success };

    explicit AuthBanner(Kind kind, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    QString text() const;
    // Shows the text; an empty text hides the banner.
    void setText(const QString &text);

private:
    Kind m_kind;
    QLabel *m_text;
};
