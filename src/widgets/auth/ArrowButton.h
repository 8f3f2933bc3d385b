#pragma once

#include "widgets/PrimaryButton.h"

// A PrimaryButton with a forward arrow after its label ("Login to Dashboard →").
class ArrowButton : public PrimaryButton
{
    Q_OBJECT
public:
    using PrimaryButton::PrimaryButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};
