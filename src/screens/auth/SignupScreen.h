#pragma once

#include "widgets/auth/ResponsiveScreen.h"

#include <QCoroTask>

class AppPhoneField;
class AppTextField;
class PasswordField;
class PrimaryButton;

// The club account form: owner, phone, e-mail, password and the club's name and
// address. The club service takes no sign-up request, so the form checks what
// was typed and sends nothing.
class SignupScreen : public ResponsiveScreen
{
    Q_OBJECT
public:
    explicit SignupScreen(QWidget *parent = nullptr);

    bool isBusy() const { return m_busy; }
    // The whole number as the phone control last handed it over ("+923001234567").
    QString phoneNumber() const { return m_phoneNumber; }

    QCoro::Task<> signup();

    static QString unavailableText();

private:
    QWidget *buildPage(bool desktop) override;
    void pageBuilt() override;
    QWidget *buildForm(bool desktop, QWidget *parent);
    QWidget *buildBrand(QWidget *parent);
    QList<AppTextField *> textFields() const;

    AppTextField *m_username;
    AppPhoneField *m_phone;
    AppTextField *m_email;
    PasswordField *m_password;
    PasswordField *m_confirm;
    AppTextField *m_clubName;
    AppTextField *m_clubAddress;
    PrimaryButton *m_button;
    QString m_phoneNumber;
    bool m_busy = false;
};
