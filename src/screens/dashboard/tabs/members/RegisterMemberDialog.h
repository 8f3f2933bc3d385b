#pragma once

#include "widgets/AppDialog.h"

#include <QCoroTask>

#include <functional>

class AppFormField;
class AppPhoneField;
class DialogPrimaryButton;
class DialogSecondaryButton;

// "Register New Member": full name and phone (WhatsApp). "REGISTER MEMBER"
// checks both fields, shows every error at once under its field, then hands the
// trimmed name and the phone number in its one stored form to onSubmit, waits
// for it in the saving state and closes once the member is stored; a member not
// stored keeps the dialog open with its input and the reason.
class RegisterMemberDialog : public AppDialog
{
    Q_OBJECT
public:
    using Submit = std::function<QCoro::Task<SaveOutcome>(QString name, QString phone)>;

    RegisterMemberDialog(QWidget *parent, Submit onSubmit);

    // Opens the dialog and resumes when it has closed.
    static QCoro::Task<> present(QWidget *parent, Submit onSubmit);

    // The errors for a name and a full phone text; empty when fine.
    struct Errors
    {
        QString name;
        QString phone;
    };
    static Errors check(const QString &name, const QString &fullPhone);

    AppFormField *nameField() const { return m_name; }
    AppPhoneField *phoneField() const { return m_phone; }
    DialogPrimaryButton *submitButton() const { return m_submit; }

private:
    QCoro::Task<> submit();

    Submit m_onSubmit;
    AppFormField *m_name;
    AppPhoneField *m_phone;
    DialogSecondaryButton *m_cancel;
    DialogPrimaryButton *m_submit;
    QString m_fullPhone;
};
