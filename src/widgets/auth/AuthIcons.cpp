/*
 * Turns an icon name into a pixmap in the wanted colour and size. shape() supplies only the SVG
 * elements of the drawing, without a root element, colour or stroke width; pixmap() hands them to
 * AppIcons::linePixmap() together with the colour, size and pixel ratio. The coordinates stay
 * between 0 and 24, with the full circles centred on 12, 12, so a new shape should keep to the
 * same grid.
 */
#include "widgets/auth/AuthIcons.h"

#include "widgets/AppIcons.h"

namespace AuthIcons {

namespace {

// The results are string literals, so the pointers stay valid for the whole run and nobody has to
// free them.
const char *shape(Name name)
{
    switch (name) {
    case Name::SportsBar:
        return R"(<path d="M5 8h10v11a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2V8z"/><path d="M15 10.5h2.5a2 2 0 0 1 2 2v3a2 2 0 0 1-2 2H15"/><path d="M5 8a2.5 2.5 0 0 1 .6-4.9A3 3 0 0 1 10 2.5a3 3 0 0 1 4.4.6A2.5 2.5 0 0 1 15 8"/><path d="M8.5 12v5M11.5 12v5"/>)";
    case Name::ArrowForward:
        return R"(<path d="M4 12h15"/><path d="M13 6l6 6-6 6"/>)";
    case Name::ArrowBack:
        return R"(<path d="M20 12H5"/><path d="M11 6l-6 6 6 6"/>)";
    case Name::Monitor:
        return R"(<rect x="2.5" y="3.5" width="19" height="13" rx="2"/><path d="M8 20.5h8M12 16.5v4"/><path d="M6.5 11l2.5-2.5 2.5 2 3.5-4 2.5 2.5"/>)";
    case Name::Billing:
        return R"(<path d="M5 2.5h14v19l-3-2-2 2-2-2-2 2-2-2-3 2z"/><path d="M9 7.5h6M9 11.5h6M9 15.5h3"/>)";
    case Name::People:
        return R"(<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20c0-3.6 2.9-6 6.5-6s6.5 2.4 6.5 6"/><path d="M16 4.7a3.5 3.5 0 0 1 0 6.6"/><path d="M18 14.3c2.1.7 3.5 2.8 3.5 5.7"/>)";
    case Name::History:
        return R"(<path d="M3.5 12a8.5 8.5 0 1 0 2.5-6"/><path d="M3 3.5v4h4"/><path d="M12 7.5V12l3 2"/>)";
    case Name::Chart:
        return R"(<path d="M3.5 3.5v17h17"/><path d="M8 16v-4M12.5 16V8M17 16v-6"/>)";
    case Name::Mail:
        return R"(<rect x="2.5" y="4.5" width="19" height="15" rx="2"/><path d="M3 6.5l9 6.5 9-6.5"/>)";
    case Name::CheckCircle:
        return R"(<circle cx="12" cy="12" r="9.5"/><path d="M7.8 12.3l2.8 2.8 5.6-5.8"/>)";
    // The last path, only 0.1 long, is the dot of the exclamation mark.
    case Name::AlertCircle:
        return R"(<circle cx="12" cy="12" r="9.5"/><path d="M12 7.5v5.5"/><path d="M12 16.4v.1"/>)";
    }
    // Reached only by a value without a case above. Leaving out a default label lets compilers
    // warn when a new name has no shape.
    return "";
}

} // namespace

QPixmap pixmap(Name name, const QColor &color, int size, qreal dpr)
{
    return AppIcons::linePixmap(shape(name), color, size, dpr);
}

} // namespace AuthIcons
