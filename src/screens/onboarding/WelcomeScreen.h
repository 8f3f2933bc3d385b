#pragma once

#include "widgets/PlaceholderScreen.h"

// The first screen of a signed-out program.
class WelcomeScreen : public PlaceholderScreen
{
    Q_OBJECT
public:
    explicit WelcomeScreen(QWidget *parent = nullptr);
};
