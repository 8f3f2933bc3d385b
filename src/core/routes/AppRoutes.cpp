#include "core/routes/AppRoutes.h"

#include "app/MyApp.h"

#include "screens/auth/ForgotPasswordScreen.h"
#include "screens/auth/LoginScreen.h"
#include "screens/auth/SignupScreen.h"
#include "screens/dashboard/tabs/pin_lock/PinVerificationScreen.h"
#include "screens/onboarding/WelcomeScreen.h"
#include "screens/shell/MainShell.h"
#include "screens/shell/StateObjects.h"

#include "core/routes/Navigator.h"

#include <QMap>
#include <functional>

namespace AppRoutes {

namespace {
using Factory = std::function<QWidget *()>;

// The screens work with the state objects of the running root.
StateObjects stateObjects()
{
    const MyApp *app = MyApp::instance();
    if (!app)
        return {};
    return {app->authProvider(),    app->tableProvider(),   app->pricelistProvider(),
            app->expenseProvider(), app->memberProvider(),  app->productProvider(),
            app->gameProvider(),    app->settingsProvider(), app->dashboardProvider()};
}

const QMap<QString, Factory> &routes()
{
    static const QMap<QString, Factory> table = {
        {welcome, [] { return new WelcomeScreen; }},
        {login,
         []() -> QWidget * {
             const MyApp *app = MyApp::instance();
             return app ? new LoginScreen(app->authProvider(), app->settingsProvider()) : nullptr;
         }},
        {signup, [] { return new SignupScreen; }},
        {forgotPassword,
         []() -> QWidget * {
             const MyApp *app = MyApp::instance();
             return app ? new ForgotPasswordScreen(app->authProvider()) : nullptr;
         }},
        {pinVerification, [] { return new PinVerificationScreen(stateObjects().settings); }},
    };
    return table;
}

} // namespace

QStringList routeNames()
{
    return routes().keys();
}

QWidget *build(const QString &name, const QVariantMap &args)
{
    // Both open the shell on the dashboard; the dashboard reads "initialTab".
    if (name == dashboard)
        return new MainShell(MainShell::DashboardPage, stateObjects(), args);
    if (name == monitoring)
        return new MainShell(MainShell::DashboardPage, stateObjects());
    const auto it = routes().constFind(name);
    return it == routes().constEnd() ? nullptr : (*it)();
}

void openDashboard(QWidget *from, const QVariantMap &args)
{
    if (MainShell *shell = MainShell::of(from)) {
        shell->showPage(MainShell::DashboardPage, args);
        return;
    }
    if (Navigator *navigator = Navigator::of(from))
        navigator->pushNamed(dashboard, args);
}

} // namespace AppRoutes
