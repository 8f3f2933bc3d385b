#pragma once

#include "widgets/AppDialog.h"

#include <QCoroTask>
#include <QPointer>

#include <initializer_list>
#include <optional>
#include <utility>

class AppFormField;
class DialogPrimaryButton;
class DialogSecondaryButton;
class QVBoxLayout;

// The frame of a record tab's add and edit form (a product, an expense): a
// 480 px card with a close button, captioned fields one under the other,
// "Cancel" and the submit button; Return in a text field submits too. A refused
// submit shows each message under its field and the card grows to fit them.
// The form's own class builds its fields and says what a submit answers.
class RecordFormDialog : public AppDialog
{
    Q_OBJECT
public:
    DialogPrimaryButton *submitButton() const { return m_submit; }

    // The number a money field's text reads as; 0 when it is empty or not a number.
    static double numberFrom(const QString &text);

protected:
    explicit RecordFormDialog(QWidget *parent);

    // Where the fields go, one under the other.
    QVBoxLayout *formLayout() const { return m_layout; }
    // `field` under its caption.
    QWidget *captioned(const QString &caption, QWidget *field, QWidget *parent);
    // Two captioned fields side by side, half the width each.
    void addPair(const QString &leftCaption, QWidget *left, const QString &rightCaption, QWidget *right);
    // A money field: the coin, "0.00", digits with at most one point and two decimals.
    static void makeMoneyField(AppFormField *field);
    // Ends the form: "Cancel" and `submitText`; Return in one of `fields` submits.
    void finishForm(const QString &submitText, std::initializer_list<AppFormField *> fields);
    // Shows each field's message (an empty one clears it); true when there is none.
    bool passes(std::initializer_list<std::pair<AppFormField *, QString>> errors);
    virtual void submit() = 0;

    // Opens the dialog and answers its result() once it is accepted, nothing
    // otherwise; the dialog is deleted afterwards.
    template <typename Dialog>
    static auto run(Dialog *opened) -> QCoro::Task<decltype(opened->result())>
    {
        QPointer<Dialog> dialog = opened;
        const int code = co_await dialog->openAndWait();
        decltype(opened->result()) result;
        if (dialog) {
            if (code == QDialog::Accepted)
                result = dialog->result();
            dialog->deleteLater();
        }
        co_return result;
    }

private:
    // Fits the card to its content again (error lines make it taller).
    void refit();

    QWidget *m_body;
    QVBoxLayout *m_layout;
    DialogSecondaryButton *m_cancel = nullptr;
    DialogPrimaryButton *m_submit = nullptr;
};
