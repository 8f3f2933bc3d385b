#pragma once

#include <QAbstractButton>

class QVariantAnimation;

// A 20 px check box square with 4 px corners: filled green with a white tick
// when on, a 1.5 px outline when off; the change animates over 150 ms. It is a
// checkable button: a click flips it and emits toggled(bool) with the new value;
// setChecked(bool) sets it from outside.
class CheckboxCustom : public QAbstractButton
{
    Q_OBJECT
public:
    explicit CheckboxCustom(QWidget *parent = nullptr);

    QSize sizeHint() const override { return {20, 20}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    void animateTo(bool on);

    QVariantAnimation *m_anim; // 0 = off, 1 = on
};
