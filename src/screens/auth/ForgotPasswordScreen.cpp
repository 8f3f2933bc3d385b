#include "screens/auth/ForgotPasswordScreen.h"

#include <QVBoxLayout>

ForgotPasswordScreen::ForgotPasswordScreen(QWidget *parent)
    : PlaceholderScreen(QStringLiteral("Forgot password"), QStringLiteral("Recover access to your club account."), parent)
{
    setObjectName(QStringLiteral("ForgotPasswordScreen"));
    contentLayout()->addStretch(2);
}
