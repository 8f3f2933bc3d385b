#pragma once

#include <QLabel>

struct AppColorScheme;

// The one centred line at the foot of every sign-in screen.
class AuthFooter : public QLabel
{
    Q_OBJECT
public:
    AuthFooter(const AppColorScheme &colors, QWidget *parent = nullptr);

    static QString footerText();
};
