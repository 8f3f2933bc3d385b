#pragma once

#include "core/models/MemberModel.h"
#include "widgets/AppDialog.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

class AppFormField;
class AppPhoneField;
class DialogPrimaryButton;
class DialogSecondaryButton;
class MemberProvider;

// "Edit Member Profile": name, phone and a manual balance adjustment, saved
// through MemberProvider.editMember. The phone is optional here; a balance field
// left as it was keeps whatever balance is stored when saving (a khata debit
// added meanwhile is not undone). It closes once the change is stored; one the
// store refused keeps it open with its input and the reason.
class EditMemberDialog : public AppDialog
{
    Q_OBJECT
public:
    EditMemberDialog(QWidget *parent, MemberProvider *provider, MemberModel member);

    static QCoro::Task<> present(QWidget *parent, MemberProvider *provider, MemberModel member);

    // The balance the text asks for: the number it reads as, or `current` when
    // it is empty or not a number.
    static double balanceFrom(const QString &text, double current);
    // The balance field's starting text: two decimals, empty for exactly 0.
    static QString balanceText(double balance);

    AppFormField *nameField() const { return m_name; }
    AppPhoneField *phoneField() const { return m_phone; }
    AppFormField *balanceField() const { return m_balance; }
    DialogPrimaryButton *submitButton() const { return m_submit; }

private:
    QCoro::Task<> submit();

    QPointer<MemberProvider> m_provider;
    MemberModel m_member;
    AppFormField *m_name;
    AppPhoneField *m_phone;
    AppFormField *m_balance;
    DialogSecondaryButton *m_cancel;
    DialogPrimaryButton *m_submit;
    QString m_balancePrefill;
};
