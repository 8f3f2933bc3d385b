#include "core/routes/AppRoutes.h"

#include "core/routes/Navigator.h"
#include "core/routes/ShellPages.h"

#include <QWidget>

ShellPages *ShellPages::of(const QWidget *widget)
{
    for (QObject *p = widget ? widget->parent() : nullptr; p; p = p->parent())
        if (auto *pages = dynamic_cast<ShellPages *>(p))
            return pages;
    return nullptr;
}

namespace AppRoutes {

namespace {
void openPage(QWidget *from, int page, const QString &route, const QVariantMap &args)
{
    // The shell that holds `from` already holds the other page: turn to it rather
    // than building another shell with a second set of table cards.
    if (ShellPages *pages = ShellPages::of(from)) {
        pages->showPage(page, args);
        return;
    }
    if (Navigator *navigator = Navigator::of(from))
        navigator->pushNamed(route, args);
}
} // namespace

void openDashboard(QWidget *from, const QVariantMap &args)
{
    openPage(from, ShellPages::DashboardPage, dashboard, args);
}

void openMonitoring(QWidget *from)
{
    openPage(from, ShellPages::MonitoringPage, monitoring, {});
}

} // namespace AppRoutes
