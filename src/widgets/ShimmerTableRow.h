#pragma once

#include <QWidget>

// One shimmering placeholder table row: a 32 px square, a block of 3 shares
// (a full bar over a short one), two bars of 2 shares each and an 80 px bar.
class ShimmerTableRow : public QWidget
{
    Q_OBJECT
public:
    explicit ShimmerTableRow(QWidget *parent = nullptr);
};
