#pragma once

#include <QBrush>
#include <QWidget>

class QVariantAnimation;

// A loading placeholder: its child with a light band sweeping across it. The
// band only colours the ShimmerBox shapes inside the child (the child's
// "shape"); everything else of the child shows as it is. One sweep takes
// 1400 ms on an ease-in-out sine curve, then starts again from the left.
class AppShimmer : public QWidget
{
    Q_OBJECT
public:
    // Takes ownership of `child` and fills itself with it.
    explicit AppShimmer(QWidget *child, QWidget *parent = nullptr);

    // The gradient to paint `box` with right now, in `box`'s coordinates.
    QBrush brushFor(const QWidget *box) const;
    // Position of the band's centre, 0 = half a width left of the left edge,
    // 1 = half a width right of the right edge (for tests and screenshots).
    qreal phase() const;
    void setPhase(qreal phase);
    // Stops the sweep (screenshots), or starts it again.
    void setRunning(bool running);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void repaintBoxes();

    QVariantAnimation *m_sweep;
    bool m_running = true;
};
