#pragma once

#include "widgets/AppDialog.h"

#include <QCoroTask>
#include <QPointer>

#include <functional>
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
// The form's own class builds its fields and says what a submit answers (its
// `Input`); the tab's save handler stores it, and the form closes only once it
// is stored: a failed save keeps it open with its input and says why.
class RecordFormDialog : public AppDialog
{
    Q_OBJECT
public:
    DialogPrimaryButton *submitButton() const { return m_submit; }

    // The number a money field's text reads as; 0 when it is empty or not a number.
    static double numberFrom(const QString &text);

    // What stores a form's input: nothing once stored, else why not.
    template <typename Input>
    using SaveInput = std::function<QCoro::Task<SaveOutcome>(Input)>;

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
    // Ends a submit whose input passed the checks (result() holds it): stores it
    // through the save handler run() was given, and closes once it is stored.
    void saveResult();

    // Opens the dialog, lets `save` store each submitted input, and answers the
    // input once one was stored (the dialog closed), nothing otherwise; the
    // dialog is deleted afterwards.
    template <typename Dialog>
    static QCoro::Task<std::optional<typename Dialog::Input>> run(Dialog *opened,
                                                                  SaveInput<typename Dialog::Input> save)
    {
        QPointer<Dialog> dialog = opened;
        dialog->m_save = [dialog, save]() -> QCoro::Task<SaveOutcome> {
            if (!dialog || !dialog->result() || !save)
                return []() -> QCoro::Task<SaveOutcome> { co_return std::nullopt; }();
            return save(*dialog->result());
        };
        const int code = co_await dialog->openAndWait();
        std::optional<typename Dialog::Input> result;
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
    Save m_save;
};
