/*
 * Turns an icon name into a picture: shape() supplies the SVG elements, pixmap() passes them with
 * colour and size to the shared line renderer, and icon() bundles two densities. Nothing is kept
 * between calls here, so a caller that paints often should hold on to the result.
 */
#include "widgets/records/RecordIcons.h"

#include "widgets/AppIcons.h"

namespace RecordIcons {

namespace {

// The fragments carry no svg root, stroke or fill of their own; the renderer has to supply them,
// and a new shape must keep to that form. The returned text is a literal and stays valid for the
// whole run.
const char *shape(Name name)
{
    // There is no default branch, so compilers can warn about an enumerator without a shape. The
    // return after the switch covers values outside the enum.
    switch (name) {
    case Name::CloudCheck:
        return R"(<path d="M7 18.5a4.5 4.5 0 0 1-.6-9A6 6 0 0 1 18 8.6a4 4 0 0 1-.5 9.9H7z"/><path d="M9.5 13.2l2 2 3.8-3.8"/>)";
    case Name::Refresh:
        return R"(<path d="M20 11a8 8 0 0 0-14.6-4.5L4 8"/><path d="M4 3.5V8h4.5"/><path d="M4 13a8 8 0 0 0 14.6 4.5L20 16"/><path d="M20 20.5V16h-4.5"/>)";
    case Name::Pencil:
        return R"(<path d="M16.5 3.5a2.1 2.1 0 0 1 3 3L8 18l-4 1 1-4z"/><path d="M14.5 5.5l3 3"/>)";
    case Name::PersonAdd:
        return R"(<circle cx="9" cy="8" r="4"/><path d="M2 21c0-4.2 3.1-7 7-7 1.6 0 3 .4 4.2 1.2"/><path d="M18.5 13v7M15 16.5h7"/>)";
    case Name::Wallet:
        return R"(<path d="M19 7V5a2 2 0 0 0-2-2H5a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h14a2 2 0 0 0 2-2v-3"/><path d="M3 7h16a2 2 0 0 1 2 2v3h-5a2 2 0 0 0 0 4h5"/><path d="M16.5 14h.1"/>)";
    case Name::ChevronRight:
        return R"(<path d="M9 6l6 6-6 6"/>)";
    case Name::Inbox:
        return R"(<path d="M3 13l3-8h12l3 8v6a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1z"/><path d="M3 13h5l1.5 3h5L16 13h5"/>)";
    case Name::Cart:
        return R"(<circle cx="9" cy="20" r="1.3"/><circle cx="18" cy="20" r="1.3"/><path d="M2.5 3.5h2.6l2.4 11.2a1.5 1.5 0 0 0 1.5 1.2h8.6a1.5 1.5 0 0 0 1.5-1.1L21 8H6"/>)";
    case Name::Tag:
        return R"(<path d="M3 12.2V4a1 1 0 0 1 1-1h8.2l8.4 8.4a1.4 1.4 0 0 1 0 2l-7.2 7.2a1.4 1.4 0 0 1-2 0z"/><circle cx="7.5" cy="7.5" r="1.2"/>)";
    case Name::Calendar:
        return R"(<rect x="3.5" y="5" width="17" height="15.5" rx="2"/><path d="M3.5 10h17M8 3v4M16 3v4"/>)";
    case Name::Document:
        return R"(<path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z"/><path d="M14 3v5h5M9 13h6M9 17h6"/>)";
    case Name::Store:
        return R"(<path d="M4 9.5V20h16V9.5"/><path d="M3 9.5L4.5 4h15L21 9.5a3 3 0 0 1-6 0 3 3 0 0 1-6 0 3 3 0 0 1-6 0z"/><path d="M10 20v-5h4v5"/>)";
    }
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
    // One picture for normal and one for double density, from which QIcon picks for the screen.
    result.addPixmap(pixmap(name, color, size, 1.0));
    result.addPixmap(pixmap(name, color, size, 2.0));
    return result;
}

} // namespace RecordIcons
