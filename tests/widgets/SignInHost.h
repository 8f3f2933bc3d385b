#pragma once

// A window for the sign-in screens' tests: a navigator whose routes build the
// screens over the test's own AuthProvider and a scripted club service, and
// plain stand-ins for every other screen.

#include "core/network/ApiClient.h"
#include "core/network/ConnectivityService.h"
#include "core/routes/AppRoutes.h"
#include "core/routes/Navigator.h"
#include "core/session/SessionManager.h"
#include "database/db/DatabaseHelper.h"
#include "fixtures/FakeHttpServer.h"
#include "fixtures/Screenshot.h"
#include "fixtures/TestEnv.h"
#include "providers/AuthProvider.h"
#include "providers/SettingsProvider.h"
#include "screens/auth/ForgotPasswordScreen.h"
#include "screens/auth/LoginScreen.h"
#include "screens/auth/SignupScreen.h"
#include "screens/onboarding/WelcomeScreen.h"
#include "widgets/AppTextField.h"
#include "widgets/PrimaryButton.h"
#include "widgets/auth/AuthBanner.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <memory>

struct SignInHost
{
    std::unique_ptr<TestEnv> env = std::make_unique<TestEnv>();
    std::unique_ptr<FakeHttpServer> fake;
    std::unique_ptr<AuthProvider> auth;
    std::unique_ptr<SettingsProvider> settings;
    std::unique_ptr<Navigator> nav;

    SignInHost()
    {
        DatabaseHelper::instance().setDatabasePathForTesting(env->path(QStringLiteral("tavrel.db")));
        QCoro::waitFor(SessionManager::instance().init());
        ApiClient::instance().resetSettingsForTesting();
        ConnectivityService::instance().setOverrideForTesting(true);
        fake = std::make_unique<FakeHttpServer>();
        fake->useAsService();
        auth = std::make_unique<AuthProvider>();
        settings = std::make_unique<SettingsProvider>();
        nav = std::make_unique<Navigator>([this](const QString &name, const QVariantMap &) -> QWidget * {
            if (name == AppRoutes::welcome)
                return new WelcomeScreen;
            if (name == AppRoutes::login)
                return new LoginScreen(auth.get(), settings.get());
            if (name == AppRoutes::forgotPassword)
                return new ForgotPasswordScreen(auth.get());
            if (name == AppRoutes::signup)
                return new SignupScreen;
            return new QLabel(name); // the dashboard and the rest belong to other screens
        });
    }

    ~SignInHost()
    {
        nav.reset();
        settings.reset();
        auth.reset();
        fake.reset();
        ConnectivityService::instance().setOverrideForTesting(std::nullopt);
        DatabaseHelper::instance().resetForTesting();
        env.reset();
    }

    // Opens `routes` one on top of the other in a window `width` wide, and waits
    // until it is on screen.
    bool open(const QStringList &routes, int width)
    {
        nav->resize(width, 900);
        for (const QString &route : routes)
            if (!nav->pushNamed(route))
                return false;
        nav->show();
        return QTest::qWaitForWindowExposed(nav.get());
    }

    template <typename Screen>
    Screen *screen() const
    {
        return qobject_cast<Screen *>(nav->currentScreen());
    }

    template <typename T = QWidget>
    T *find(const QString &name) const
    {
        return nav->currentScreen()->findChild<T *>(name);
    }

    AppTextField *field(const QString &name) const { return find<AppTextField>(name); }

    // What a user sees: the shown texts of the current screen's labels.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (QLabel *label : nav->currentScreen()->findChildren<QLabel *>())
            if (label->isVisibleTo(nav.get()) && !label->text().isEmpty())
                texts << label->text();
        return texts;
    }

    // The banner's text when it is shown, else an empty string.
    QString banner(const QString &name = QStringLiteral("errorBanner")) const
    {
        auto *b = find<AuthBanner>(name);
        return b && b->isVisibleTo(nav.get()) ? b->text() : QString();
    }

    // Renders the window once pending layout work has run (shown error texts
    // re-lay the form on the next turn of the loop).
    bool shoot(const QString &name)
    {
        QTest::qWait(100);
        return saveShot(nav.get(), QStringLiteral("signin/") + name + QStringLiteral(".png"));
    }
};
