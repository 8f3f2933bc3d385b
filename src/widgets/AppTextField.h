#pragma once

#include "widgets/AppIcons.h"

#include <QWidget>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;

// A labelled one-line form field: the label (14 medium) above a filled input
// (15 regular) with a hint and an optional prefix icon, and under it the error
// text of the caller's validator. Input restrictions (digits only, a maximum
// length, a QValidator) are set on lineEdit() directly.
//
// Validation follows the usual form rhythm: nothing is shown while the user
// types until validate() has run once (the form was submitted); from then on
// the message follows every change.
class AppTextField : public QWidget
{
    Q_OBJECT
public:
    // The caller's rule: an error text, or an empty string when the text is fine.
    using Validator = std::function<QString(const QString &text)>;
    // What Return does: move to the next field, or finish (emit submitted()).
    enum class InputAction { Next, Done };

    explicit AppTextField(QWidget *parent = nullptr);
    ~AppTextField() override;

    void setLabel(const QString &label);
    QString label() const;
    void setHint(const QString &hint);
    void setPrefixIcon(std::optional<AppIcons::Name> icon);
    void setValidator(Validator validator);
    void setInputAction(InputAction action) { m_inputAction = action; }

    QString text() const;
    void setText(const QString &text);

    // Runs the validator, shows its message and returns whether the text passed.
    bool validate();
    // Shows an error from outside (for example the service's answer); empty clears it.
    void setErrorText(const QString &error);
    QString errorText() const { return m_error; }

    QLineEdit *lineEdit() const { return m_edit; }

signals:
    void textChanged(const QString &text);
    // Return pressed with the "done" input action.
    void submitted();
    // Return pressed or focus left, as QLineEdit::editingFinished.
    void editingComplete();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Adds a button at the end of the input (the password eye uses it).
    QAction *addTrailingAction(const QIcon &icon);
    // Recolours the icons: primary while the input has focus, else textSecondary.
    virtual void refreshIcons();
    virtual void restyle();

private:
    QLabel *m_label;
    QLineEdit *m_edit;
    QLabel *m_errorLabel;
    QAction *m_prefixAction = nullptr;
    std::optional<AppIcons::Name> m_prefixIcon;
    Validator m_validator;
    QString m_error;
    InputAction m_inputAction = InputAction::Next;
    bool m_validating = false;
};
