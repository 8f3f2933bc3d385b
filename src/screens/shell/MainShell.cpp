#include "screens/shell/MainShell.h"

#include <QVBoxLayout>

MainShell::MainShell(int initialTab, QWidget *parent)
    : PlaceholderScreen(QStringLiteral("Dashboard"), QStringLiteral("Signed in."), parent)
    , m_initialTab(initialTab)
{
    setObjectName(QStringLiteral("MainShell"));
    contentLayout()->addStretch(2);
}
