/*
 * Turns an icon name into SVG elements and has AppIcons::linePixmap draw them in the wanted colour
 * and size. shape() holds the drawings, pixmap() makes one image from a drawing, and icon() calls
 * pixmap() twice to fill a QIcon. Nothing is stored between calls.
 */
#include "screens/shell/ShellIcons.h"

#include "widgets/AppIcons.h"

namespace ShellIcons {

namespace {

// Stroke drawings on a 24 × 24 grid.
const char *shape(Name name)
{
    // There is no default branch, so a compiler can warn when a new Name is added without a
    // drawing.
    switch (name) {
    case Name::House:
        // The strings are bare elements without an svg root or colours of their own. Capital
        // letters are absolute positions, small ones are steps: the roof runs from (3, 10.5) up to
        // (12, 3), then 9 right and 7.5 down to (21, 10.5).
        return R"(<path d="M3 10.5L12 3l9 7.5"/><path d="M5 9v11a1 1 0 0 0 1 1h4v-6h4v6h4a1 1 0 0 0 1-1V9"/>)";
    case Name::Table:
        return R"(<rect x="2.5" y="6" width="19" height="11" rx="2"/><circle cx="2.8" cy="6.3" r=".6"/><circle cx="12" cy="6" r=".6"/><circle cx="21.2" cy="6.3" r=".6"/><circle cx="2.8" cy="16.7" r=".6"/><circle cx="12" cy="17" r=".6"/><circle cx="21.2" cy="16.7" r=".6"/><circle cx="9" cy="11.5" r="1.4"/><circle cx="14.5" cy="11.5" r="1.4"/>)";
    case Name::People:
        return R"(<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20c0-3.6 2.9-6 6.5-6s6.5 2.4 6.5 6"/><path d="M16 4.6a3.5 3.5 0 0 1 0 6.8"/><path d="M18 14.3c2.1.7 3.5 2.7 3.5 5.7"/>)";
    case Name::Box:
        return R"(<path d="M21 8l-9-5-9 5v8l9 5 9-5z"/><path d="M3 8l9 5 9-5"/><path d="M12 13v8"/><path d="M7.5 5.5l9 5"/>)";
    case Name::Receipt:
        return R"(<path d="M5 2.5h14v19l-2.3-1.5-2.4 1.5-2.3-1.5-2.3 1.5-2.4-1.5L5 21.5z"/><path d="M8.5 7.5h7M8.5 11h7M8.5 14.5h4.5"/>)";
    case Name::History:
        return R"(<path d="M3.5 12a8.5 8.5 0 1 0 2.5-6"/><path d="M3 3.5V8h4.5"/><path d="M12 7.5V12l3 2"/>)";
    case Name::Coin:
        return R"(<circle cx="12" cy="12" r="9.5"/><circle cx="12" cy="12" r="6"/><path d="M12 9.5v5"/>)";
    case Name::Gear:
        return R"(<circle cx="12" cy="12" r="3"/><path d="M19.4 15a1.7 1.7 0 0 0 .3 1.8l.1.1a2 2 0 1 1-2.8 2.8l-.1-.1a1.7 1.7 0 0 0-1.8-.3 1.7 1.7 0 0 0-1 1.5V21a2 2 0 1 1-4 0v-.1a1.7 1.7 0 0 0-1.1-1.5 1.7 1.7 0 0 0-1.8.3l-.1.1a2 2 0 1 1-2.8-2.8l.1-.1a1.7 1.7 0 0 0 .3-1.8 1.7 1.7 0 0 0-1.5-1H3a2 2 0 1 1 0-4h.1a1.7 1.7 0 0 0 1.5-1.1 1.7 1.7 0 0 0-.3-1.8l-.1-.1a2 2 0 1 1 2.8-2.8l.1.1a1.7 1.7 0 0 0 1.8.3H9a1.7 1.7 0 0 0 1-1.5V3a2 2 0 1 1 4 0v.1a1.7 1.7 0 0 0 1 1.5 1.7 1.7 0 0 0 1.8-.3l.1-.1a2 2 0 1 1 2.8 2.8l-.1.1a1.7 1.7 0 0 0-.3 1.8V9a1.7 1.7 0 0 0 1.5 1H21a2 2 0 1 1 0 4h-.1a1.7 1.7 0 0 0-1.5 1z"/>)";
    case Name::Menu:
        return R"(<path d="M3.5 6.5h17M3.5 12h17M3.5 17.5h17"/>)";
    case Name::Grid:
        // Squares of 7.5 start at 3 and 13.5: the first ends at 10.5, leaving a gap of 3, and the
        // second ends at 21, leaving the same margin of 3 at the far edge.
        return R"(<rect x="3" y="3" width="7.5" height="7.5" rx="1.5"/><rect x="13.5" y="3" width="7.5" height="7.5" rx="1.5"/><rect x="3" y="13.5" width="7.5" height="7.5" rx="1.5"/><rect x="13.5" y="13.5" width="7.5" height="7.5" rx="1.5"/>)";
    case Name::LogOut:
        return R"(<path d="M9 21H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h4"/><path d="M16 17l5-5-5-5"/><path d="M21 12H9"/>)";
    case Name::ArrowLeft:
        return R"(<path d="M19 12H5"/><path d="M11 18l-6-6 6-6"/>)";
    case Name::Shield:
        return R"(<path d="M12 2.5l8 3v6c0 5-3.4 8.6-8 10-4.6-1.4-8-5-8-10v-6z"/><path d="M8.5 12l2.5 2.5 4.5-5"/>)";
    case Name::Backspace:
        return R"(<path d="M21 5H8.5L2.5 12l6 7H21a1 1 0 0 0 1-1V6a1 1 0 0 0-1-1z"/><path d="M17.5 9.5l-5 5M12.5 9.5l5 5"/>)";
    case Name::Info:
        // The last path is only 0.1 long; the width of the stroke is what makes it show as the dot
        // of the "i".
        return R"(<circle cx="12" cy="12" r="9.5"/><path d="M12 11v5.5"/><path d="M12 7.6v.1"/>)";
    }
    // Reached only with a value outside the enumeration, for instance one made by a cast.
    return "";
}

} // namespace

QPixmap pixmap(Name name, const QColor &color, int size, qreal dpr)
{
    return AppIcons::linePixmap(shape(name), color, size, dpr);
}

QIcon icon(Name name, const QColor &color, int size)
{
    QIcon result;
    // One image for ordinary screens and one for a device pixel ratio of 2; QIcon picks the better
    // match when it paints.
    result.addPixmap(pixmap(name, color, size, 1.0));
    result.addPixmap(pixmap(name, color, size, 2.0));
    return result;
}

} // namespace ShellIcons
