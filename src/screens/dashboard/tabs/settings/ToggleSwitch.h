#pragma once

#include <QAbstractButton>

// An on/off switch: a green track with the knob at the right when on, grey
// with the knob at the left when off.
class ToggleSwitch : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget *parent = nullptr);
    QSize sizeHint() const override { return {46, 26}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
