#pragma once

#include "widgets/PlaceholderScreen.h"

class LoginScreen : public PlaceholderScreen
{
    Q_OBJECT
public:
    explicit LoginScreen(QWidget *parent = nullptr);
};
