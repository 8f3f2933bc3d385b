#pragma once

#include "widgets/AppIcons.h"

#include <QPixmap>
#include <QWidget>

#include <functional>

#include <optional>

class QFrame;
class FieldErrorRow;
class QLabel;
class QLineEdit;

// The form field of the record dialogs: a filled input with a leading icon (a
// person, a phone) or a leading text ("Rs", "PKR"), a hint, and an error line.
// With an error set, the outline turns red, the fill pale red, the icon red, and
// the text shows under the field after an error icon. Typing clears the error at
// once. Input rules (a QValidator, a maximum length) go on lineEdit().
class AppFormField : public QWidget
{
    Q_OBJECT
public:
    explicit AppFormField(QWidget *parent = nullptr);
    ~AppFormField() override;

    void setLeadingIcon(AppIcons::Name icon);
    // Any line icon: a function giving the pixmap in a colour.
    void setLeadingPixmap(std::function<QPixmap(const QColor &color)> draw);
    void setLeadingText(const QString &text);
    void setHint(const QString &hint);
    // A word at the end of the input ("Minutes"); empty removes it.
    void setTrailingText(const QString &text);

    QString text() const;
    void setText(const QString &text);

    // Empty clears it.
    void setErrorText(const QString &error);
    QString errorText() const { return m_error; }

    QLineEdit *lineEdit() const { return m_edit; }

signals:
    void textChanged(const QString &text);
    void returnPressed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void restyle();

    QFrame *m_box;
    QLabel *m_leading;
    QLineEdit *m_edit;
    QLabel *m_trailing = nullptr;
    FieldErrorRow *m_errorRow;
    std::function<QPixmap(const QColor &)> m_icon;
    QString m_leadingText;
    QString m_error;
};

// The name the member dialogs use for it.
using MemberField = AppFormField;
