#include "screens/shell/MonitoringPage.h"

#include "screens/pin_lock/PinVerificationScreen.h"
#include "screens/monitoring/MonitoringScreen.h"
#include "screens/StateObjects.h"
#include "providers/SettingsProvider.h"
#include "widgets/PlaceholderScreen.h"
#include "screens/monitoring/DashboardGate.h"
#include "screens/monitoring/UnpaidGamesPanel.h"

#include <QCoreApplication>
#include <QLayout>
#include <QPointer>

QWidget *createMonitoringPage(const StateObjects &state, QWidget *parent)
{
    const MonitoringProviders providers{state.games,   state.tables,   state.pricelists,
                                         state.members, state.products, state.printing};
    if (!providers.games || !providers.tables || !providers.pricelists || !providers.members || !providers.products) {
        // A shell built with only some of the state objects (a test of the shell
        // itself) gets an empty page: the live screen needs all five.
        auto *page = new PlaceholderScreen(QCoreApplication::translate("MonitoringPage", "Monitoring"),
                                           QCoreApplication::translate("MonitoringPage", "Live tables."), parent);
        page->setObjectName(QStringLiteral("monitoringPage"));
        page->layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
        return page;
    }

    // The "Dashboard" chip goes through the club's PIN.
    DashboardGate::setPinCheck([settings = QPointer<SettingsProvider>(state.settings)](QWidget *caller) {
        return PinVerificationScreen::checkAndShow(caller, settings.data());
    });
    MonitoringScreen::setUnpaidPanelFactory(
        [settings = QPointer<SettingsProvider>(state.settings)](const MonitoringProviders &p, QWidget *column) {
            return new UnpaidGamesPanel(p, settings.data(), column);
        });
    return new MonitoringScreen(providers, parent);
}
