#pragma once

#include "widgets/auth/ResponsiveScreen.h"

#include <QCoroTask>
#include <QPointer>

class AppTextField;
class AuthBanner;
class AuthProvider;
class PasswordField;
class PrimaryButton;
class QPushButton;
class RememberMeRow;
class SettingsProvider;

// Sign-in with the club account's e-mail and password. On success the club's
// data is loaded and the dashboard replaces every sign-in screen.
class LoginScreen : public ResponsiveScreen
{
    Q_OBJECT
public:
    LoginScreen(AuthProvider *auth, SettingsProvider *settings, QWidget *parent = nullptr);

    bool keepLoggedIn() const { return m_keepLoggedIn; }

    // The login steps of the button and of Return in the password field.
    QCoro::Task<> login();

private:
    QWidget *buildPage(bool desktop) override;
    void pageBuilt() override;
    QWidget *buildForm(bool desktop, QWidget *parent);
    QWidget *buildBrand(QWidget *parent);
    void refresh();
    void openForgotPassword();

    QPointer<AuthProvider> m_auth;
    QPointer<SettingsProvider> m_settings;
    AuthBanner *m_banner;
    AppTextField *m_email;
    PasswordField *m_password;
    PrimaryButton *m_button;
    QPointer<RememberMeRow> m_remember; // of the page on screen
    QPointer<QPushButton> m_forgot;
    bool m_keepLoggedIn = false; // not read: the session lasts until logout
};
