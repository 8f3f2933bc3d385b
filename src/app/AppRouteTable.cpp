/*
 * Turns a route name into a newly created screen by comparing it with the AppRoutes constants, and
 * hands over the state objects that screen takes. builder() wraps build() in a function that a
 * Navigator can call later.
 */
#include "app/AppRouteTable.h"

#include "core/routes/AppRoutes.h"
#include "screens/auth/ForgotPasswordScreen.h"
#include "screens/auth/LoginScreen.h"
#include "screens/auth/SignupScreen.h"
#include "screens/pin_lock/PinVerificationScreen.h"
#include "screens/onboarding/WelcomeScreen.h"
#include "screens/shell/MainShell.h"

AppRouteTable::AppRouteTable(const StateObjects &state)
    : m_state(state)
{}

QWidget *AppRouteTable::build(const QString &name, const QVariantMap &args) const
{
    using namespace AppRoutes;
    // The shell's dashboard reads "initialTab".
    if (name == dashboard)
        return new MainShell(MainShell::DashboardPage, m_state, args);
    if (name == monitoring)
        return new MainShell(MainShell::MonitoringPage, m_state);
    if (name == welcome)
        return new WelcomeScreen;
    // Without the auth object this answers nullptr, just as for an unknown name.
    if (name == login)
        return m_state.auth ? new LoginScreen(m_state.auth, m_state.settings) : nullptr;
    if (name == signup)
        return new SignupScreen;
    if (name == forgotPassword)
        return m_state.auth ? new ForgotPasswordScreen(m_state.auth) : nullptr;
    if (name == pinVerification)
        return new PinVerificationScreen(m_state.settings);
    return nullptr;
}

Navigator::Builder AppRouteTable::builder() const
{
    // Captures a copy, not `this`: MyApp calls builder() on a temporary table that is gone before
    // the first route is built.
    return [table = *this](const QString &name, const QVariantMap &args) { return table.build(name, args); };
}
