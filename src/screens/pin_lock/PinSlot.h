#pragma once

#include <QWidget>

class QVariantAnimation;

// One of the four digit places of the PIN lock (60 × 70). It never shows the
// digit: a filled place shows a green dot.
class PinSlot : public QWidget
{
    Q_OBJECT
public:
    enum class State { Empty, Next, Filled, Verifying };

    explicit PinSlot(QWidget *parent = nullptr);

    void setState(State state);
    State state() const { return m_state; }

    QSize sizeHint() const override { return {60, 70}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    State m_state = State::Empty;
    QVariantAnimation *m_spin;
};
