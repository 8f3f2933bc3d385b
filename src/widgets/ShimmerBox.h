#pragma once

#include <QWidget>

// A plain light grey (#E8EDF2) rounded box inside a loading placeholder. Inside
// an AppShimmer it is painted with the shimmer's moving band. Zero for a size
// leaves that side to the layout.
class ShimmerBox : public QWidget
{
    Q_OBJECT
public:
    ShimmerBox(int width, int height, qreal cornerRadius = 6, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal m_radius;
};
