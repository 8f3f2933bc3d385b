#include "screens/auth/LoginScreen.h"

#include <QVBoxLayout>

LoginScreen::LoginScreen(QWidget *parent)
    : PlaceholderScreen(QStringLiteral("Login"), QStringLiteral("Sign in with your club account."), parent)
{
    setObjectName(QStringLiteral("LoginScreen"));
    contentLayout()->addStretch(2);
}
