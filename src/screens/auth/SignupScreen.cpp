#include "screens/auth/SignupScreen.h"

#include <QVBoxLayout>

SignupScreen::SignupScreen(QWidget *parent)
    : PlaceholderScreen(QStringLiteral("Sign up"), QStringLiteral("Create your club account."), parent)
{
    setObjectName(QStringLiteral("SignupScreen"));
    contentLayout()->addStretch(2);
}
