#include "screens/shell/MonitoringPage.h"

#include "widgets/PlaceholderScreen.h"

QWidget *createMonitoringPage(const StateObjects &, QWidget *parent)
{
    auto *page = new PlaceholderScreen(QStringLiteral("Monitoring"), QStringLiteral("Live tables."), parent);
    page->setObjectName(QStringLiteral("monitoringPage"));
    return page;
}
