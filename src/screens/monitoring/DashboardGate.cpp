#include "screens/monitoring/DashboardGate.h"

#include "core/routes/AppRoutes.h"
#include "core/routes/Navigator.h"

#include <QPointer>
#include <QWidget>

namespace DashboardGate {

namespace {
PinCheck &installed()
{
    static PinCheck check;
    return check;
}

QCoro::Task<bool> openPinScreen(QWidget *caller)
{
    if (Navigator *navigator = Navigator::of(caller))
        navigator->pushNamed(AppRoutes::pinVerification);
    co_return false;
}
} // namespace

void setPinCheck(PinCheck check)
{
    installed() = std::move(check);
}

QCoro::Task<bool> check(QWidget *caller)
{
    // Held here: the function (and whatever it captured) must outlive the wait.
    const PinCheck current = installed();
    if (current)
        co_return co_await current(caller);
    co_return co_await openPinScreen(caller);
}

} // namespace DashboardGate
