#pragma once

#include <QWidget>

// The loading placeholder of a whole list screen. Desktop: one white card with
// an outline holding six ShimmerTableRows. Mobile: five shimmering cards one
// under the other, `cardHeight` high (90 by default; the pricing rules use 88).
class ShimmerBody : public QWidget
{
    Q_OBJECT
public:
    explicit ShimmerBody(bool mobile, QWidget *parent = nullptr, int cardHeight = 90);
};
