/*
 * Declares the PIN page, a PlaceholderScreen with its own constructor.
 */
#pragma once

#include "widgets/PlaceholderScreen.h"

class PinVerificationScreen : public PlaceholderScreen
{
    Q_OBJECT
public:
    explicit PinVerificationScreen(QWidget *parent = nullptr);
};
