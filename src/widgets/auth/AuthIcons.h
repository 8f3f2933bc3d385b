#pragma once

#include <QColor>
#include <QPixmap>

// Line icons of the sign-in screens, drawn like the shared AppIcons (24 × 24
// stroke shapes in any colour) but only needed here.
namespace AuthIcons {

enum class Name {
    SportsBar, // a beer mug: the club's emblem on the brand panels
    ArrowForward,
    ArrowBack,
    Monitor, // live monitoring
    Billing, // automatic billing
    People, // members and their khata
    History, // game history
    Chart, // reports
    Mail,
    CheckCircle,
    AlertCircle,
};

QPixmap pixmap(Name name, const QColor &color, int size, qreal devicePixelRatio = 2.0);

} // namespace AuthIcons
