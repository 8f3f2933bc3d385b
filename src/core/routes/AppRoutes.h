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
// Produced on demand, not part of the fixed table: both open the signed-in shell.
inline const QString dashboard = QStringLiteral("/dashboard");
inline const QString monitoring = QStringLiteral("/monitoring");

// Names of the fixed route table.
QStringList routeNames();

// The screen a name produces, or nullptr for a name outside the table. "/dashboard"
// reads "initialTab" (an integer) from the arguments.
QWidget *build(const QString &name, const QVariantMap &args);

// The dashboard, from a screen of the signed-in shell: the shell that holds
// `from` turns to its dashboard page (on the tab an "initialTab" in `args` names).
// A screen outside any shell opens the "/dashboard" route instead.
void openDashboard(QWidget *from, const QVariantMap &args = {});

} // namespace AppRoutes
