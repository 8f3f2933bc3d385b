#pragma once

#include "widgets/auth/ResponsiveScreen.h"

#include <QCoroTask>
#include <QPointer>

class AppTextField;
class AuthBanner;
class AuthProvider;
class PrimaryButton;

// Asks the club service to mail a password reset link to the given address.
// Opened from the login screen, and closed back to it.
class ForgotPasswordScreen : public ResponsiveScreen
{
    Q_OBJECT
public:
    explicit ForgotPasswordScreen(AuthProvider *auth, QWidget *parent = nullptr);

    bool isSent() const { return m_sent; }
    QString errorText() const { return m_errorText; }

    // The recovery steps of the button and of Return in the field.
    QCoro::Task<> submit();

    static QString sentText();

private:
    QWidget *buildPage(bool desktop) override;
    void pageBuilt() override;
    QWidget *buildDesktopForm(QWidget *parent);
    QWidget *buildMobileForm(QWidget *parent);
    QWidget *buildMobileSent(QWidget *parent);
    QWidget *buildBrand(QWidget *parent);
    QWidget *backLink(QWidget *parent);
    void refresh();
    void backToLogin();

    QPointer<AuthProvider> m_auth;
    AuthBanner *m_errorBanner;
    AuthBanner *m_successBanner;
    AppTextField *m_email;
    PrimaryButton *m_button;
    bool m_sent = false;
    QString m_successText;
    QString m_errorText;
};
