#include "screens/dashboard/tabs/members/EditMemberDialog.h"

#include "providers/MemberProvider.h"
#include "screens/dashboard/tabs/members/MemberForm.h"
#include "widgets/AppIcons.h"
#include "widgets/AppPhoneField.h"
#include "widgets/PhoneCountry.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"
#include "widgets/records/AppFormField.h"
#include "widgets/records/FieldLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>

EditMemberDialog::EditMemberDialog(QWidget *parent, MemberProvider *provider, MemberModel member)
    : AppDialog(parent)
    , m_provider(provider)
    , m_member(std::move(member))
    , m_name(new AppFormField)
    , m_phone(new AppPhoneField)
    , m_balance(new AppFormField)
{
    setObjectName(QStringLiteral("editMemberDialog"));
    QVBoxLayout *layout = memberForm::startForm(this, tr("Edit Member Profile"));
    QWidget *body = layout->parentWidget();

    memberForm::addNameField(layout, m_name);
    m_name->setText(m_member.name());
    layout->addWidget(m_name);
    layout->addSpacing(10);

    layout->addWidget(new FieldLabel(tr("PHONE NUMBER"), body));
    m_phone->setParent(body);
    // The stored number read as what it is: "+4915112345678" is Germany's, and
    // "03001234567" a Pakistani number written with its trunk 0.
    const PhoneCountry::Parts stored = PhoneCountry::split(m_member.number().value_or(QString()));
    m_phone->setRegionCode(stored.region);
    m_phone->setNationalNumber(stored.national);
    layout->addWidget(m_phone);
    layout->addSpacing(10);

    layout->addWidget(new FieldLabel(tr("MANUAL BALANCE ADJUSTMENT"), body));
    m_balance->setParent(body);
    m_balance->setObjectName(QStringLiteral("balanceField"));
    m_balance->setLeadingText(QStringLiteral("Rs"));
    m_balance->setHint(QStringLiteral("0.00"));
    // A signed decimal and nothing else; the prefilled text may be longer than
    // the rule (a very large stored balance) and is still kept as it is.
    m_balance->lineEdit()->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("-?[0-9]{0,10}(\\.[0-9]{0,2})?")), m_balance->lineEdit()));
    m_balance->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_balancePrefill = balanceText(m_member.currentBalance());
    m_balance->setText(m_balancePrefill);
    layout->addWidget(m_balance);
    auto *hintRow = new QWidget(body);
    auto *hintLayout = new QHBoxLayout(hintRow);
    hintLayout->setContentsMargins(2, 2, 0, 0);
    hintLayout->setSpacing(6);
    auto *info = new QLabel(hintRow);
    info->setPixmap(AppIcons::pixmap(AppIcons::Name::Info, QColor(0x94A3B8), 14));
    hintLayout->addWidget(info);
    hintLayout->addWidget(memberForm::text(tr("Use positive values for dues (Udhaar)."), 12, QFont::Normal,
                                           QStringLiteral("#94A3B8"), hintRow),
                          1);
    layout->addWidget(hintRow);
    setContent(body);

    m_cancel = addSecondaryButton(tr("Cancel"));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_submit = addPrimaryButton(tr("UPDATE PROFILE"));
    m_submit->setObjectName(QStringLiteral("updateButton"));
    connect(m_cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_submit, &QAbstractButton::clicked, this, [this] { submit(); });
    connect(m_phone, &AppPhoneField::numberChanged, this, [this] { m_phone->setErrorText(QString()); });
}

double EditMemberDialog::balanceFrom(const QString &text, double current)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return current;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return current;
    return value;
}

QString EditMemberDialog::balanceText(double balance)
{
    if (balance == 0 || !std::isfinite(balance))
        return QString();
    return QString::number(balance, 'f', 2);
}

QCoro::Task<> EditMemberDialog::submit()
{
    if (isSaving())
        co_return;
    m_name->setErrorText(QString());
    m_phone->setErrorText(QString());
    if (m_name->text().trimmed().isEmpty())
        m_name->setErrorText(tr("Full name is required"));
    const QString phoneProblem = memberForm::phoneProblem(m_phone->regionCode(), m_phone->nationalNumber());
    if (!phoneProblem.isEmpty()) {
        m_phone->setErrorText(phoneProblem);
        co_return;
    }
    if (!m_name->errorText().isEmpty())
        co_return;

    // A balance field left as it opened asks for no change: the balance stored
    // when saving stays (the prefilled text is rounded to two decimals, and a
    // debit may have come in meanwhile).
    const QString balanceText = m_balance->text().trimmed();
    const double balance = balanceText == m_balancePrefill.trimmed()
                               ? m_member.currentBalance()
                               : balanceFrom(balanceText, m_member.currentBalance());
    // Saved in one form whatever the country (an emptied field is no number).
    const MemberModel edited = m_member.copyWith(
        {.name = m_name->text().trimmed(),
         .number = PhoneCountry::normalForm(m_phone->regionCode(), m_phone->nationalNumber()),
         .currentBalance = balance,
         .isSynced = 0});
    // Named before the wait: a temporary built inside a co_await expression is
    // destroyed twice by the compiler we build with.
    Save save = [provider = m_provider, edited, opened = m_member] {
        if (!provider)
            return answered(tr("the member could not be stored"));
        if (provider->editMember(edited, opened))
            return answered(std::nullopt);
        return answered(provider->saveError().value_or(tr("the member could not be stored")));
    };
    co_await saveAndClose(m_submit, std::move(save));
}

QCoro::Task<> EditMemberDialog::present(QWidget *parent, MemberProvider *provider, MemberModel member)
{
    QPointer<EditMemberDialog> dialog = new EditMemberDialog(parent, provider, std::move(member));
    co_await dialog->openAndWait();
    if (dialog)
        dialog->deleteLater();
}
