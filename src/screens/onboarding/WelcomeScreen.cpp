#include "screens/onboarding/WelcomeScreen.h"

#include "core/routes/AppRoutes.h"
#include "core/routes/Navigator.h"

#include <QPushButton>
#include <QVBoxLayout>

WelcomeScreen::WelcomeScreen(QWidget *parent)
    : PlaceholderScreen(QStringLiteral("Tavrel"),
                        QStringLiteral("Every table, every game and every rupee of your club, at the counter."),
                        parent)
{
    setObjectName(QStringLiteral("WelcomeScreen"));
    auto *login = new QPushButton(QStringLiteral("Login"), this);
    login->setObjectName(QStringLiteral("welcomeLoginButton"));
    login->setMinimumSize(220, 44);
    login->setCursor(Qt::PointingHandCursor);
    login->setStyleSheet(QStringLiteral(
        "QPushButton { background: #0B6E4F; color: white; border: none; border-radius: 10px;"
        " font-weight: 600; padding: 8px 24px; }"
        "QPushButton:hover { background: #0E8A5F; }"));
    contentLayout()->addWidget(login, 0, Qt::AlignHCenter);
    contentLayout()->addStretch(2);
    connect(login, &QPushButton::clicked, this, [this] {
        if (Navigator *nav = Navigator::of(this))
            nav->pushNamed(AppRoutes::login);
    });
}
