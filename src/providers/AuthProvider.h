#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

class AuthService;

// Sign-in state shared by the welcome, login, sign-up and recovery screens. Every
// change emits changed(); a failed login leaves its message in errorMessage().
class AuthProvider : public QObject
{
    Q_OBJECT
public:
    explicit AuthProvider(QObject *parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }

    // True when signed in; otherwise errorMessage() says why not.
    QCoro::Task<bool> login(QString email, QString password);
    // Nothing when the recovery mail was requested, otherwise the message to show.
    QCoro::Task<std::optional<QString>> forgotPassword(QString email);
    QCoro::Task<> logout();
    // The service turned the token away: the login screen says why it is back.
    void sessionExpired();
    // Once, after a sign-in that could not be remembered for the next start: the
    // text to tell the staff; nothing otherwise.
    std::optional<QString> takeSignInNotice();

signals:
    void changed();

private:
    void setLoading(bool loading);

    AuthService &m_service;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
};
