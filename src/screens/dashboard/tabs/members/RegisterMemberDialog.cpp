/*
 * Collects a new member's name and phone, checks them and hands them to the caller's submit
 * callback. The phone field signals its full text, which is kept for the basic check; the
 * country's own rule and the number handed over use the region and national number instead.
 * submit() runs from the button or from Enter in the phone field, and goes on to saveAndClose()
 * only when neither field has an error. present() owns the dialog's life from creation to
 * deletion.
 */
#include "screens/dashboard/tabs/members/RegisterMemberDialog.h"

#include "screens/dashboard/tabs/members/MemberForm.h"
#include "widgets/AppIcons.h"
#include "widgets/AppPhoneField.h"
#include "widgets/PhoneCountry.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"
#include "widgets/records/AppFormField.h"
#include "widgets/records/FieldLabel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

RegisterMemberDialog::RegisterMemberDialog(QWidget *parent, Submit onSubmit)
    : AppDialog(parent)
    , m_onSubmit(std::move(onSubmit))
    , m_name(new AppFormField)
    , m_phone(new AppPhoneField)
{
    setObjectName(QStringLiteral("registerMemberDialog"));
    QVBoxLayout *layout = memberForm::startForm(this, tr("Register New Member"));
    QWidget *body = layout->parentWidget();
    auto *circle = new QLabel(body);
    circle->setObjectName(QStringLiteral("registerIcon"));
    circle->setFixedSize(60, 60);
    circle->setAlignment(Qt::AlignCenter);
    circle->setPixmap(AppIcons::pixmap(AppIcons::Name::PersonAdd, QColor(0x10B981), 28));
    circle->setStyleSheet(QStringLiteral("background: #ECFDF5; border-radius: 30px;"));
    layout->addWidget(circle, 0, Qt::AlignHCenter);
    layout->addSpacing(6);
    auto *heading = memberForm::text(tr("Add to Directory"), 18, QFont::DemiBold, QStringLiteral("#1E293B"), body);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    auto *intro = memberForm::text(tr("Enter member details to manage their khata & history."), 13, QFont::Normal,
                                   QStringLiteral("#64748B"), body);
    intro->setAlignment(Qt::AlignCenter);
    layout->addWidget(intro);
    layout->addSpacing(14);

    memberForm::addNameField(layout, m_name);
    // addNameField() placed only the label and gave the field its parent, so the field goes into
    // the layout here, directly below it.
    layout->addWidget(m_name);
    layout->addSpacing(10);
    layout->addWidget(new FieldLabel(tr("PHONE (WHATSAPP)"), body));
    m_phone->setParent(body);
    layout->addWidget(m_phone);
    setContent(body);

    m_cancel = addSecondaryButton(tr("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_submit = addPrimaryButton(tr("REGISTER MEMBER"));
    m_submit->setObjectName(QStringLiteral("registerButton"));
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_submit, &QAbstractButton::clicked, this, [this] { submit(); });
    // Enter in the name moves on to the phone; Enter in the phone submits.
    connect(m_name, &AppFormField::returnPressed, this, [this] { m_phone->setFocus(); });
    // Typing a number removes the phone's error at once, while the name's error stays until the
    // next submit.
    connect(m_phone, &AppPhoneField::numberChanged, this, [this] { m_phone->setErrorText(QString()); });
    connect(m_phone, &AppPhoneField::fullNumberChanged, this, [this](const QString &full) { m_fullPhone = full; });
    connect(m_phone->numberEdit(), &QLineEdit::returnPressed, this, [this] { submit(); });
}

// Reports both fields together, so the user sees both problems at once. A bare "+92" counts as
// missing, while "+9230012345" with its ten digits is too short.
RegisterMemberDialog::Errors RegisterMemberDialog::check(const QString &name, const QString &fullPhone)
{
    Errors errors;
    if (name.trimmed().isEmpty())
        errors.name = tr("Full name is required");
    if (fullPhone.isEmpty() || fullPhone == QLatin1String("+92"))
        errors.phone = tr("Phone number is required");
    else if (memberForm::digitCount(fullPhone) < 12)
        errors.phone = tr("Phone number is too short (10 digits required)");
    return errors;
}

QCoro::Task<> RegisterMemberDialog::submit()
{
    // Enter in the phone field reaches this directly, so a repeated press during a save has to be
    // dropped here.
    if (isSaving())
        co_return;
    m_name->setErrorText(QString());
    m_phone->setErrorText(QString());
    Errors errors = check(m_name->text(), m_fullPhone);
    m_name->setErrorText(errors.name);
    // The country's rule is asked only when the basic check passed, so its message never replaces
    // "required" or "too short".
    if (errors.phone.isEmpty())
        errors.phone = memberForm::phoneProblem(m_phone->regionCode(), m_phone->nationalNumber());
    m_phone->setErrorText(errors.phone);
    if (!errors.name.isEmpty() || !errors.phone.isEmpty())
        co_return;

    // check() trims only for its own test, so the name has to be trimmed again for storing.
    const QString name = m_name->text().trimmed();
    const QString phone = PhoneCountry::normalForm(m_phone->regionCode(), m_phone->nationalNumber());
    // Named before the wait: a temporary built inside a co_await expression is
    // destroyed twice by the compiler we build with.
    Save save = [submit = m_onSubmit, name, phone] { return submit ? submit(name, phone) : answered(std::nullopt); };
    // The callback holds copies of the name and phone, so later edits in the fields do not reach
    // the save. With no submit function it answers std::nullopt, the same as a successful one.
    co_await saveAndClose(m_submit, std::move(save));
}

QCoro::Task<> RegisterMemberDialog::present(QWidget *parent, Submit onSubmit)
{
    QPointer<RegisterMemberDialog> dialog = new RegisterMemberDialog(parent, std::move(onSubmit));
    co_await dialog->openAndWait();
    // The dialog may have been destroyed with its parent during the wait; the QPointer is null
    // then and nothing is left to delete.
    if (dialog)
        dialog->deleteLater();
}
