#pragma once

#include "widgets/AppDialog.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

class DialogPrimaryButton;
class DialogSecondaryButton;
class PasswordField;
class SettingsProvider;

// The card the password and PIN updates share: the current secret, the new one
// and its confirmation, "Cancel" and the save button. A save runs one at a time
// through SettingsProvider; the dialog closes on success.
class SecretUpdateDialog : public AppDialog
{
    Q_OBJECT
public:
    PasswordField *currentField() const { return m_current; }
    PasswordField *newField() const { return m_new; }
    PasswordField *confirmField() const { return m_confirm; }
    DialogPrimaryButton *saveButton() const { return m_save; }

    virtual QCoro::Task<> save() = 0;

protected:
    SecretUpdateDialog(QWidget *parent, SettingsProvider *settings);
    // Lays out the three fields under `title` and adds the buttons.
    void build(const QString &title, PasswordField *current, PasswordField *next, PasswordField *confirm,
               const QString &saveText, const QString &saveName);

    QPointer<SettingsProvider> m_settings;
    PasswordField *m_current = nullptr;
    PasswordField *m_new = nullptr;
    PasswordField *m_confirm = nullptr;
    DialogPrimaryButton *m_save = nullptr;
    bool m_busy = false;
};

// "Update Password": current, new and confirmation. A confirmation that differs
// is refused here; otherwise the service decides. Closes on success.
class UpdatePasswordDialog : public SecretUpdateDialog
{
    Q_OBJECT
public:
    UpdatePasswordDialog(QWidget *parent, SettingsProvider *settings);
    static QCoro::Task<> present(QWidget *parent, SettingsProvider *settings);

    QCoro::Task<> save() override;
};

// "Update Security PIN": current PIN, new PIN (4 to 8 digits) and its
// confirmation, digits only. The checks run in a fixed order and each failure
// is an alert; then the service decides. While no PIN is set there is no
// current one to ask for: that field is left out.
class UpdatePinDialog : public SecretUpdateDialog
{
    Q_OBJECT
public:
    UpdatePinDialog(QWidget *parent, SettingsProvider *settings);
    static QCoro::Task<> present(QWidget *parent, SettingsProvider *settings);

    QCoro::Task<> save() override;
    bool asksCurrentPin() const { return m_asksCurrent; }

private:
    bool m_asksCurrent = true;
};

// Asks for the account password before the e-mail address is changed.
// Yields the password, or nothing when the owner cancels.
class CurrentPasswordDialog : public AppDialog
{
    Q_OBJECT
public:
    explicit CurrentPasswordDialog(QWidget *parent);
    static QCoro::Task<std::optional<QString>> ask(QWidget *parent);

    PasswordField *passwordField() const { return m_password; }
    DialogPrimaryButton *confirmButton() const { return m_confirm; }

private:
    PasswordField *m_password;
    DialogPrimaryButton *m_confirm;
};
