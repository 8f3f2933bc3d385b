#pragma once

#include "widgets/PlaceholderScreen.h"

class SignupScreen : public PlaceholderScreen
{
    Q_OBJECT
public:
    explicit SignupScreen(QWidget *parent = nullptr);
};
