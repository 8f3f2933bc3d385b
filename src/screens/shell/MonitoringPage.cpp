#include "screens/shell/MonitoringPage.h"

#include "widgets/PlaceholderScreen.h"

#include <QLayout>

QWidget *createMonitoringPage(const StateObjects &, QWidget *parent)
{
    auto *page = new PlaceholderScreen(QStringLiteral("Monitoring"), QStringLiteral("Live tables."), parent);
    page->setObjectName(QStringLiteral("monitoringPage"));
    page->layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    return page;
}
