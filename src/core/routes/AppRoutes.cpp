#include "core/routes/AppRoutes.h"

#include "app/MyApp.h"

#include "screens/auth/ForgotPasswordScreen.h"
#include "screens/auth/LoginScreen.h"
#include "screens/auth/SignupScreen.h"
#include "screens/dashboard/tabs/pin_lock/PinVerificationScreen.h"
#include "screens/onboarding/WelcomeScreen.h"
#include "screens/shell/MainShell.h"

#include <QMap>
#include <functional>

namespace AppRoutes {

namespace {
using Factory = std::function<QWidget *()>;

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
        {pinVerification, [] { return new PinVerificationScreen; }},
    };
    return table;
}

int initialTabOf(const QVariantMap &args)
{
    const QVariant v = args.value(QStringLiteral("initialTab"));
    bool ok = false;
    const int tab = v.toInt(&ok);
    return ok && (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) ? tab : 0;
}
} // namespace

QStringList routeNames()
{
    return routes().keys();
}

QWidget *build(const QString &name, const QVariantMap &args)
{
    if (name == dashboard)
        return new MainShell(initialTabOf(args));
    if (name == monitoring)
        return new MainShell(0);
    const auto it = routes().constFind(name);
    return it == routes().constEnd() ? nullptr : (*it)();
}

} // namespace AppRoutes
