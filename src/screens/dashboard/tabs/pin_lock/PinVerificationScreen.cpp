/*
 * Supplies the title and message of the PIN page to PlaceholderScreen, then appends a stretch to
 * its layout.
 */
#include "screens/dashboard/tabs/pin_lock/PinVerificationScreen.h"

#include <QVBoxLayout>

PinVerificationScreen::PinVerificationScreen(QWidget *parent)
    : PlaceholderScreen(QStringLiteral("Enter PIN"), QStringLiteral("The dashboard is protected by the club PIN."), parent)
{
    setObjectName(QStringLiteral("PinVerificationScreen"));
    contentLayout()->addStretch(2);
}
