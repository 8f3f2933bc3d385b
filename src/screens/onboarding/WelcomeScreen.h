#pragma once

#include "widgets/auth/ResponsiveScreen.h"

// The first screen of a signed-out program: the club's brand and the way to the
// login. Desktop: a green brand panel beside a white one; mobile: one column.
class WelcomeScreen : public ResponsiveScreen
{
    Q_OBJECT
public:
    explicit WelcomeScreen(QWidget *parent = nullptr);

private:
    QWidget *buildPage(bool desktop) override;
    QWidget *buildDesktop();
    QWidget *buildMobile();
    QWidget *loginButton(QWidget *parent);
    void openLogin();
};
