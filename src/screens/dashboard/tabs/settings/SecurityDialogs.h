#pragma once

#include "widgets/AppDialog.h"

#include <QCoroTask>
#include <QPointer>

#include <optional>

class DialogPrimaryButton;
class DialogSecondaryButton;
class PasswordField;
class SettingsProvider;

// "Update Password": current, new and confirmation. A confirmation that differs
// is refused here; otherwise the service decides. Closes on success.
class UpdatePasswordDialog : public AppDialog
{
    Q_OBJECT
public:
    UpdatePasswordDialog(QWidget *parent, SettingsProvider *settings);
    static QCoro::Task<> present(QWidget *parent, SettingsProvider *settings);

    PasswordField *currentField() const { return m_current; }
    PasswordField *newField() const { return m_new; }
    PasswordField *confirmField() const { return m_confirm; }
    DialogPrimaryButton *saveButton() const { return m_save; }

    QCoro::Task<> save();

private:
    QPointer<SettingsProvider> m_settings;
    PasswordField *m_current;
    PasswordField *m_new;
    PasswordField *m_confirm;
    DialogPrimaryButton *m_save;
    bool m_busy = false;
};

// "Update Security PIN": current PIN, new four-digit PIN and its confirmation,
// digits only, four at most. The checks run in a fixed order and each failure
// is an alert; then the service decides.
class UpdatePinDialog : public AppDialog
{
    Q_OBJECT
public:
    UpdatePinDialog(QWidget *parent, SettingsProvider *settings);
    static QCoro::Task<> present(QWidget *parent, SettingsProvider *settings);

    PasswordField *currentField() const { return m_current; }
    PasswordField *newField() const { return m_new; }
    PasswordField *confirmField() const { return m_confirm; }
    DialogPrimaryButton *saveButton() const { return m_save; }

    QCoro::Task<> save();

private:
    QPointer<SettingsProvider> m_settings;
    PasswordField *m_current;
    PasswordField *m_new;
    PasswordField *m_confirm;
    DialogPrimaryButton *m_save;
    bool m_busy = false;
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
