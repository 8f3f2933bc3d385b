/*
 * Turns an icon name into a coloured pixmap or QIcon. shape() supplies the SVG elements, pixmap()
 * hands them to the shared line renderer, and icon() collects two densities of the same drawing.
 * Nothing is cached here, so each call draws again.
 */
#include "screens/dashboard/tabs/AdminIcons.h"

#include "widgets/AppIcons.h"

namespace AdminIcons {

namespace {

// Returns a string literal, so the pointer stays valid for the whole run. The raw literals end at
// the first closing parenthesis followed by a quote, so the markup must not contain that pair.
const char *shape(Name name)
{
    switch (name) {
    case Name::Timer:
        return R"(<circle cx="12" cy="13" r="8"/><path d="M12 9v4l2.5 2.5"/><path d="M9.5 2.5h5"/>)";
    case Name::Swap:
        return R"(<path d="M4 8h14l-3.5-3.5"/><path d="M20 16H6l3.5 3.5"/>)";
    case Name::Drink:
        return R"(<path d="M5 4h14l-2 16H7z"/><path d="M6 9h12"/>)";
    case Name::Upload:
        return R"(<path d="M12 15V4"/><path d="M7.5 8.5L12 4l4.5 4.5"/><path d="M4 15v4a1 1 0 0 0 1 1h14a1 1 0 0 0 1-1v-4"/>)";
    case Name::Image:
        return R"(<rect x="3" y="4" width="18" height="16" rx="2"/><circle cx="8.5" cy="9.5" r="1.5"/><path d="M21 16l-5-5-9 9"/>)";
    case Name::BrokenImage:
        return R"(<path d="M3 12V6a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2v5"/><path d="M21 15v3a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-2"/><path d="M3 14l4-2 3 3 4-4 3 2 4-2"/>)";
    case Name::Key:
        return R"(<circle cx="7.5" cy="15.5" r="4"/><path d="M10.5 12.5L20 3"/><path d="M16 7l3 3"/><path d="M14 9l2 2"/>)";
    case Name::Tune:
        return R"(<path d="M4 6h10M18 6h2M4 12h4M12 12h8M4 18h12M20 18h0"/><circle cx="16" cy="6" r="2"/><circle cx="10" cy="12" r="2"/><circle cx="18" cy="18" r="2"/>)";
    case Name::Printer:
        return R"(<path d="M7 9V3h10v6"/><rect x="3" y="9" width="18" height="8" rx="2"/><path d="M7 14h10v7H7z"/>)";
    case Name::Rupee:
        return R"(<path d="M6 4h12M6 9h12M9 4c6 0 6 10 0 10H6l8 7"/>)";
    case Name::Plus:
        return R"(<path d="M12 5v14M5 12h14"/>)";
    case Name::Tick:
        return R"(<path d="M5 12.5l4.5 4.5L19 7.5"/>)";
    }
    // Reached only by a value outside the enum, which then has no elements to draw.
    return "";
}

} // namespace

QPixmap pixmap(Name name, const QColor &color, int size, qreal dpr)
{
    return AppIcons::linePixmap(shape(name), color, size, dpr);
}

QIcon icon(Name name, const QColor &color, int size)
{
    // Holds the drawing at ratios 1.0 and 2.0, so QIcon can pick one to suit the screen. The
    // colour is part of the pixels; another colour needs another icon.
    QIcon result;
    result.addPixmap(pixmap(name, color, size, 1.0));
    result.addPixmap(pixmap(name, color, size, 2.0));
    return result;
}

} // namespace AdminIcons
