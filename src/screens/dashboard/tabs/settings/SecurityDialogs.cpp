/*
 * Runs the dialogs that change the account password or the PIN, and the one that asks for the
 * password before an e-mail change. The two update dialogs pass their fields to the shared
 * build(), whose save button starts the virtual save(). Each save() compares the entries first,
 * then sets m_busy, awaits SettingsProvider and either accepts or shows the provider's message.
 * The dialog and the provider can both be destroyed during an await, so they are held through
 * QPointer and tested again afterwards. The static present() and ask() create a dialog, wait for
 * it to close and delete it.
 */
#include "screens/dashboard/tabs/settings/SecurityDialogs.h"

#include "core/theme/AppTextStyles.h"
#include "providers/SettingsProvider.h"
#include "screens/dashboard/tabs/settings/SettingsRules.h"
#include "widgets/ConfirmDialog.h"
#include "widgets/DialogPrimaryButton.h"
#include "widgets/DialogSecondaryButton.h"
#include "widgets/PasswordField.h"
#include "widgets/Toast.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

PasswordField *secretField(const QString &label, const QString &name, QWidget *parent)
{
    auto *field = new PasswordField(parent);
    field->setObjectName(name);
    field->setLabel(label);
    return field;
}

// Limits typing to at most 8 digits. The pattern also matches the empty text and short entries
// such as 12, so the minimum of 4 digits is left to PinRules::check(). The validator gets the
// field as its parent because QLineEdit does not take ownership of it.
PasswordField *pinField(const QString &label, const QString &hint, const QString &name, QWidget *parent)
{
    auto *field = secretField(label, name, parent);
    field->setHint(hint);
    field->lineEdit()->setMaxLength(8);
    field->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,8}")), field));
    return field;
}

} // namespace

// Sets up the frame alone: the field and button pointers stay null until build() runs, so a
// subclass must call build() in its constructor before it touches m_current or the others.
SecretUpdateDialog::SecretUpdateDialog(QWidget *parent, SettingsProvider *settings)
    : AppDialog(parent)
    , m_settings(settings)
{
    setCloseButtonVisible(true);
    setMaxWidth(400);
}

void SecretUpdateDialog::build(const QString &title, PasswordField *current, PasswordField *next,
                               PasswordField *confirm, const QString &saveText, const QString &saveName)
{
    setTitle(title);
    m_current = current;
    m_new = next;
    m_confirm = confirm;
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(12);
    // The subclasses create these fields without a parent; adding them to the layout makes `body`
    // their parent, and so their owner. The order here is also the order on screen.
    for (PasswordField *field : {current, next, confirm})
        layout->addWidget(field);
    setContent(body);
    auto *cancel = addSecondaryButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    m_save = addPrimaryButton(saveText);
    m_save->setObjectName(saveName);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    // The call is made at click time, when the object is complete, so it reaches the subclass's
    // save(). The returned task is dropped and the coroutine runs on by itself, which is why
    // save() has to guard against a second click and against the dialog going away.
    connect(m_save, &QAbstractButton::clicked, this, [this] { save(); });
}

UpdatePasswordDialog::UpdatePasswordDialog(QWidget *parent, SettingsProvider *settings)
    : SecretUpdateDialog(parent, settings)
{
    setObjectName(QStringLiteral("updatePasswordDialog"));
    build(tr("Update Password"), secretField(tr("CURRENT PASSWORD"), QStringLiteral("currentPasswordField"), nullptr),
          secretField(tr("NEW PASSWORD"), QStringLiteral("newPasswordField"), nullptr),
          secretField(tr("CONFIRM PASSWORD"), QStringLiteral("confirmPasswordField"), nullptr), tr("Save Password"),
          QStringLiteral("savePasswordButton"));
}

// Compares the new password with its confirmation here and sends everything else, empty fields
// included, to the provider to judge. On a mismatch or a refusal the dialog stays open with the
// typed text, so the owner can correct it.
QCoro::Task<> UpdatePasswordDialog::save()
{
    // m_busy is set before the first suspension, so a second click during the call ends here and
    // does not send another update.
    if (m_busy)
        co_return;
    if (m_new->text() != m_confirm->text()) {
        Toast::show(this, tr("Passwords do not match"), Toast::Kind::Error, 4000);
        co_return;
    }
    if (!m_settings)
        co_return;
    m_busy = true;
    m_save->setLoading(true);
    // Once the dialog is destroyed its members cannot be read, not even to find that out. These
    // copies live in the coroutine frame and can still be asked after the wait.
    const QPointer<UpdatePasswordDialog> self(this);
    const QPointer<SettingsProvider> settings = m_settings;
    QCoro::Task<bool> update = settings->updatePassword(m_current->text(), m_new->text(), m_confirm->text());
    const bool ok = co_await std::move(update);
    if (!self)
        co_return;
    m_busy = false;
    m_save->setLoading(false);
    if (ok) {
        // A toast on a dialog that has just closed would not be seen, so it goes to the parent
        // widget when there is one.
        QWidget *owner = parentWidget();
        accept();
        Toast::show(owner ? owner : this, tr("Password updated successfully"), Toast::Kind::Success, 4000);
    } else {
        // The provider may have gone during the wait. In that case, or when it left no message,
        // the general text is shown.
        const QString message = settings ? settings->message().value_or(QString()) : QString();
        Toast::show(this, message.isEmpty() ? tr("Something went wrong") : message, Toast::Kind::Error, 4000);
    }
}

QCoro::Task<> UpdatePasswordDialog::present(QWidget *parent, SettingsProvider *settings)
{
    QPointer<UpdatePasswordDialog> dialog = new UpdatePasswordDialog(parent, settings);
    co_await dialog->openAndWait();
    // The dialog may have been destroyed with its parent while it was open. Deletion is left to
    // the event loop because save() still uses the dialog after its call to accept().
    if (dialog)
        dialog->deleteLater();
}

UpdatePinDialog::UpdatePinDialog(QWidget *parent, SettingsProvider *settings)
    : SecretUpdateDialog(parent, settings)
{
    setObjectName(QStringLiteral("updatePinDialog"));
    build(tr("Update Security PIN"),
          pinField(tr("CURRENT PIN"), tr("Enter current PIN"), QStringLiteral("currentPinField"), nullptr),
          // A longer PIN resists a search of its hash far longer: the owner may choose one.
          pinField(tr("NEW PIN (4 TO 8 DIGITS)"), tr("Enter new PIN"), QStringLiteral("newPinField"), nullptr),
          pinField(tr("CONFIRM PIN"), tr("Confirm new PIN"), QStringLiteral("confirmPinField"), nullptr),
          tr("Save PIN"), QStringLiteral("savePinButton"));
    // A first PIN has no current one to give.
    m_asksCurrent = settings && settings->hasPin();
    // The field is hidden, not removed, so currentField() still returns a valid pointer. The
    // choice is made once, here: a PIN set elsewhere while the dialog is open does not bring the
    // field back.
    m_current->setVisible(m_asksCurrent);
    if (!m_asksCurrent)
        setSubtitle(tr("No PIN is set yet: choose one."));
}

// Runs the local checks before m_busy is set, so a refused entry leaves the dialog ready for the
// next attempt. After that there are three outcomes: an exception, a success that closes the
// dialog, or a refusal explained by the provider's message.
QCoro::Task<> UpdatePinDialog::save()
{
    if (m_busy)
        co_return;
    const QPointer<UpdatePinDialog> self(this);
    // Without a current PIN the empty text is passed on; check() accepts it because m_asksCurrent
    // is handed over as its `pinSet`.
    const QString current = m_asksCurrent ? m_current->text() : QString();
    if (const auto alert = PinRules::check(current, m_new->text(), m_confirm->text(), m_asksCurrent)) {
        QCoro::Task<> shown = ConfirmDialog::alert(this, alert->title, alert->message, tr("OK"),
                                                   AppIcons::Name::AlertCircle);
        // Nothing of the dialog is used after this wait, so `self` needs no test here.
        co_await std::move(shown);
        co_return;
    }
    if (!m_settings)
        co_return;
    m_busy = true;
    m_save->setLoading(true);
    const QPointer<SettingsProvider> settings = m_settings;
    bool ok = false;
    // C++ does not allow co_await inside a catch handler. The handlers therefore just record the
    // text, and the alert is awaited further down.
    std::optional<QString> error;
    try {
        QCoro::Task<bool> update = settings->updatePin(current, m_new->text(), m_confirm->text());
        ok = co_await std::move(update);
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = tr("unknown error");
    }
    if (!self)
        co_return;
    // A returned result and a caught exception both pass through here, so the button is released
    // in either case.
    m_busy = false;
    m_save->setLoading(false);
    if (error) {
        QCoro::Task<> shown = ConfirmDialog::alert(this, tr("Error"), tr("Unexpected error: ") + *error, tr("OK"),
                                                   AppIcons::Name::AlertCircle);
        co_await std::move(shown);
        co_return;
    }
    if (ok) {
        QWidget *owner = parentWidget();
        accept();
        Toast::show(owner ? owner : this, tr("✅ PIN updated successfully"), Toast::Kind::Success, 2000);
        co_return;
    }
    const QString message = settings ? settings->message().value_or(QString()) : QString();
    QCoro::Task<> shown = ConfirmDialog::alert(this, tr("PIN Update Failed"),
                                               message.isEmpty() ? tr("Something went wrong") : message, tr("OK"),
                                               AppIcons::Name::AlertCircle);
    co_await std::move(shown);
}

QCoro::Task<> UpdatePinDialog::present(QWidget *parent, SettingsProvider *settings)
{
    QPointer<UpdatePinDialog> dialog = new UpdatePinDialog(parent, settings);
    co_await dialog->openAndWait();
    if (dialog)
        dialog->deleteLater();
}

// Collects the password without verifying it; ask() hands the text to its caller.
CurrentPasswordDialog::CurrentPasswordDialog(QWidget *parent)
    : AppDialog(parent)
{
    setObjectName(QStringLiteral("currentPasswordDialog"));
    setTitle(tr("Confirm E-mail Change"));
    setSubtitle(tr("Enter your current password to change the e-mail address."));
    setCloseButtonVisible(true);
    setMaxWidth(400);
    auto *body = new QWidget;
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 8, 0, 8);
    m_password = secretField(tr("CURRENT PASSWORD"), QStringLiteral("emailPasswordField"), body);
    layout->addWidget(m_password);
    setContent(body);
    auto *cancel = addSecondaryButton(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    m_confirm = addPrimaryButton(tr("Continue"));
    m_confirm->setObjectName(QStringLiteral("confirmPasswordButton"));
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    // Shared by the button and the field's submitted signal, so both refuse an empty entry and
    // keep the dialog open. The text is not trimmed: a password made of spaces is accepted.
    const auto confirm = [this] {
        if (m_password->text().isEmpty()) {
            m_password->setErrorText(tr("Enter your current password"));
            return;
        }
        accept();
    };
    connect(m_confirm, &QAbstractButton::clicked, this, confirm);
    connect(m_password, &PasswordField::submitted, this, confirm);
    m_password->setInputAction(PasswordField::InputAction::Done);
}

// Cancelling, closing and the dialog being destroyed while open all yield nothing, so a caller has
// one case to handle besides a password.
QCoro::Task<std::optional<QString>> CurrentPasswordDialog::ask(QWidget *parent)
{
    QPointer<CurrentPasswordDialog> dialog = new CurrentPasswordDialog(parent);
    const int result = co_await dialog->openAndWait();
    std::optional<QString> password;
    if (dialog) {
        if (result == QDialog::Accepted)
            password = dialog->passwordField()->text();
        dialog->deleteLater();
    }
    co_return password;
}
