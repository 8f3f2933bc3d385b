#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

class QWidget;

// The named screens of the program.
namespace AppRoutes {

inline const QString welcome = QStringLiteral("/welcome");
inline const QString login = QStringLiteral("/login");
inline const QString signup = QStringLiteral("/signup");
inline const QString forgotPassword = QStringLiteral("/forgot-password");
inline const QString pinVerification = QStringLiteral("/pin-verification");
// Both open the signed-in shell: on its dashboard page and on its monitoring page.
inline const QString dashboard = QStringLiteral("/dashboard");
inline const QString monitoring = QStringLiteral("/monitoring");

// The table that turns these names into screens is built by the application root
// (app/AppRouteTable), which owns the state objects the screens work with.

// The dashboard, from a screen of the signed-in shell: the shell that holds
// `from` turns to its dashboard page (on the tab an "initialTab" in `args` names).
// A screen outside any shell opens the "/dashboard" route instead.
void openDashboard(QWidget *from, const QVariantMap &args = {});
// The live monitoring page, the same way: the holding shell turns to it, a screen
// outside any shell opens the "/monitoring" route.
void openMonitoring(QWidget *from);

} // namespace AppRoutes
