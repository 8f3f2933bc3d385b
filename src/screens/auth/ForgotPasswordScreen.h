#pragma once

#include "widgets/PlaceholderScreen.h"

class ForgotPasswordScreen : public PlaceholderScreen
{
    Q_OBJECT
public:
    explicit ForgotPasswordScreen(QWidget *parent = nullptr);
};
