/*
 * Turns an icon name, a colour and a size into a transparent pixmap. pixmap() first asks shape()
 * for SVG markup and renders it through svgPixmap(); a null answer sends the name to
 * paintedPixmap(), where paint() strokes it with QPainter. Both ways share a 24-unit grid and a
 * 2-unit round pen, so their results match in weight and can stand side by side. Nothing is
 * cached: each call draws anew, and icon() calls pixmap() twice to serve two pixel densities.
 */
#include "widgets/AppIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace AppIcons {

namespace {

// Stroke drawings on a 24 × 24 grid, the inside of an SVG whose stroke is the
// colour. Null for the few icons drawn with the painter below.
const char *shape(Name name)
{
    // There is no default label, so a compiler that checks enum switches can report a name that
    // was forgotten here. Coordinates run from 0 to 24 with y downwards, and strokes reach one
    // unit beyond the path on either side. Fragments may use single or double quotes for
    // attributes, since XML accepts both.
    switch (name) {
    case Name::Eye:
        return R"(<path d="M2 12s3.6-7 10-7 10 7 10 7-3.6 7-10 7S2 12 2 12z"/><circle cx="12" cy="12" r="3"/>)";
    case Name::EyeOff:
        // The outline is split into two open pieces, leaving gaps where the slash from (3,3) to
        // (21,21) crosses the lids.
        return R"(<path d="M9.9 5.2A9.8 9.8 0 0 1 12 5c6.4 0 10 7 10 7a17 17 0 0 1-2.6 3.5M6.6 6.6A16.5 16.5 0 0 0 2 12s3.6 7 10 7a9.6 9.6 0 0 0 5.4-1.6"/><path d="M9.9 9.9a3 3 0 0 0 4.2 4.2"/><path d="M3 3l18 18"/>)";
    case Name::Lock:
        // The shackle starts and ends at y = 11, the top edge of the body, so the two outlines
        // join without a gap.
        return R"(<rect x="4" y="11" width="16" height="10" rx="2"/><path d="M8 11V7a4 4 0 0 1 8 0v4"/>)";
    case Name::Search:
        // The handle runs from (20.5,20.5) to (16,16), just where the circle's 45-degree point
        // lies: 11 + 7 × 0.707 is about 15.95.
        return R"(<circle cx="11" cy="11" r="7"/><path d="M20.5 20.5l-4.5-4.5"/>)";
    case Name::Close:
        return R"(<path d="M6 6l12 12M18 6L6 18"/>)";
    case Name::ChevronDown:
        // Spans 6 to 18 across and 9 to 15 down, so it is centred on (12,12). AppDropdown relies
        // on this when it turns the arrow by 180 degrees: the tip moves from y = 15 to y = 9 and
        // the icon stays in place.
        return R"(<path d="M6 9l6 6 6-6"/>)";
    case Name::ChevronRight:
        return R"(<path d="M9 6l6 6-6 6"/>)";
    case Name::Check:
        return R"(<path d="M5 12.5l4.5 4.5L19 7.5"/>)";
    case Name::CheckCircle:
        // Radius 9.5 plus half the stroke makes 10.5, so the ring covers 1.5 to 22.5 and is not
        // cut off at the edge of the grid. The other icons with this ring keep the same margin.
        return R"(<circle cx="12" cy="12" r="9.5"/><path d="M7.8 12.3l2.8 2.8 5.6-5.8"/>)";
    case Name::AlertCircle:
        // The last path is only 0.1 long; its round caps turn it into a dot about 2 units wide.
        // Without round caps it would be a thin sliver.
        return R"(<circle cx="12" cy="12" r="9.5"/><path d="M12 7.5v5.5"/><path d="M12 16.4v.1"/>)";
    case Name::Info:
        // The parts of AlertCircle with their order reversed: the dot at y = 7.6 stands above the
        // stem from 11 to 16.5.
        return R"(<circle cx="12" cy="12" r="9.5"/><path d="M12 11v5.5"/><path d="M12 7.6v.1"/>)";
    case Name::Warning:
        return R"(<path d="M10.3 3.9L2.2 18a2 2 0 0 0 1.7 3h16.2a2 2 0 0 0 1.7-3L13.7 3.9a2 2 0 0 0-3.4 0z"/><path d="M12 9v4.5"/><path d="M12 17.2v.1"/>)";
    case Name::Block:
        // The slash ends on the ring: 12 − 9.5 × 0.707 is about 5.3, and the opposite end is at
        // 18.7.
        return R"(<circle cx="12" cy="12" r="9.5"/><path d="M5.3 5.3l13.4 13.4"/>)";
    case Name::Plus:
        return R"(<path d="M12 5v14M5 12h14"/>)";
    case Name::Pencil:
        return R"(<path d="M16.5 3.5a2.1 2.1 0 0 1 3 3L8 18l-4 1 1-4z"/><path d="M14.5 5.5l3 3"/>)";
    case Name::Trash:
        return R"(<path d="M3.5 6h17"/><path d="M8.5 6V4a1 1 0 0 1 1-1h5a1 1 0 0 1 1 1v2"/><path d="M18.5 6l-.9 13.1a2 2 0 0 1-2 1.9H8.4a2 2 0 0 1-2-1.9L5.5 6"/><path d="M10 10.5v6M14 10.5v6"/>)";
    case Name::ArrowLeft:
        return R"(<path d="M19 12H5"/><path d="M11 18l-6-6 6-6"/>)";
    case Name::ArrowRight:
        return R"(<path d="M5 12h14"/><path d="M13 6l6 6-6 6"/>)";
    case Name::Backspace:
        return R"(<path d="M21 5H8.5L2.5 12l6 7H21a1 1 0 0 0 1-1V6a1 1 0 0 0-1-1z"/><path d="M17.5 9.5l-5 5M12.5 9.5l5 5"/>)";
    case Name::Shield:
        return R"(<path d="M12 2.5l8 3v6c0 5-3.4 8.6-8 10-4.6-1.4-8-5-8-10v-6z"/><path d="M8.5 12l2.5 2.5 4.5-5"/>)";
    case Name::Key:
        return R"(<circle cx="7.5" cy="15.5" r="4"/><path d="M10.5 12.5L20 3"/><path d="M16 7l3 3"/><path d="M14 9l2 2"/>)";

    case Name::Person:
        return R"(<circle cx="12" cy="8" r="4"/><path d="M4 21c0-4.4 3.6-7 8-7s8 2.6 8 7"/>)";
    case Name::PersonAdd:
        return R"(<circle cx="9" cy="8" r="4"/><path d="M2 21c0-4.2 3.1-7 7-7 1.6 0 3 .4 4.2 1.2"/><path d="M18.5 13v7M15 16.5h7"/>)";
    case Name::People:
        return R"(<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20c0-3.6 2.9-6 6.5-6s6.5 2.4 6.5 6"/><path d="M16 4.6a3.5 3.5 0 0 1 0 6.8"/><path d="M18 14.3c2.1.7 3.5 2.7 3.5 5.7"/>)";
    case Name::Phone:
        return R"(<path d="M21 16.9v3a2 2 0 0 1-2.2 2 19.8 19.8 0 0 1-8.6-3.1 19.5 19.5 0 0 1-6-6A19.8 19.8 0 0 1 1.1 4.2 2 2 0 0 1 3.1 2h3a2 2 0 0 1 2 1.7c.1 1 .4 1.9.7 2.8a2 2 0 0 1-.5 2.1L7.1 9.9a16 16 0 0 0 6 6l1.3-1.3a2 2 0 0 1 2.1-.4c.9.3 1.8.6 2.8.7a2 2 0 0 1 1.7 2z"/>)";
    case Name::Mail:
        return R"(<rect x="2.5" y="4.5" width="19" height="15" rx="2"/><path d="M3 6.5l9 6.5 9-6.5"/>)";

    case Name::House:
        return R"(<path d="M3 10.5L12 3l9 7.5"/><path d="M5 9v11a1 1 0 0 0 1 1h4v-6h4v6h4a1 1 0 0 0 1-1V9"/>)";
    case Name::Table:
        // Circles of radius .6 are smaller than half the stroke, so they close up into solid dots
        // of radius 1.6. Those of radius 1.4 keep a small hole.
        return R"(<rect x="2.5" y="6" width="19" height="11" rx="2"/><circle cx="2.8" cy="6.3" r=".6"/><circle cx="12" cy="6" r=".6"/><circle cx="21.2" cy="6.3" r=".6"/><circle cx="2.8" cy="16.7" r=".6"/><circle cx="12" cy="17" r=".6"/><circle cx="21.2" cy="16.7" r=".6"/><circle cx="9" cy="11.5" r="1.4"/><circle cx="14.5" cy="11.5" r="1.4"/>)";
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
        // The squares are 3 units apart, from 10.5 to 13.5; the strokes take 2 of them and leave a
        // clear gap of 1.
        return R"(<rect x="3" y="3" width="7.5" height="7.5" rx="1.5"/><rect x="13.5" y="3" width="7.5" height="7.5" rx="1.5"/><rect x="3" y="13.5" width="7.5" height="7.5" rx="1.5"/><rect x="13.5" y="13.5" width="7.5" height="7.5" rx="1.5"/>)";
    case Name::LogOut:
        return R"(<path d="M9 21H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h4"/><path d="M16 17l5-5-5-5"/><path d="M21 12H9"/>)";

    case Name::CloudCheck:
        return R"(<path d="M7 18.5a4.5 4.5 0 0 1-.6-9A6 6 0 0 1 18 8.6a4 4 0 0 1-.5 9.9H7z"/><path d="M9.5 13.2l2 2 3.8-3.8"/>)";
    case Name::CloudUp:
        return "<path d='M7 18a5 5 0 1 1 1-9.9A6 6 0 0 1 19 10a4 4 0 0 1-1 8'/><path d='M12 12v8M9 15l3-3 3 3'/>";
    case Name::CloudOff:
        return "<path d='M3 3l18 18M8 8a5 5 0 0 0-1 10h10M19 16a4 4 0 0 0-4-6 6 6 0 0 0-5-3'/>";
    case Name::Refresh:
        return R"(<path d="M20 11a8 8 0 0 0-14.6-4.5L4 8"/><path d="M4 3.5V8h4.5"/><path d="M4 13a8 8 0 0 0 14.6 4.5L20 16"/><path d="M20 20.5V16h-4.5"/>)";
    case Name::Wallet:
        return R"(<path d="M19 7V5a2 2 0 0 0-2-2H5a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h14a2 2 0 0 0 2-2v-3"/><path d="M3 7h16a2 2 0 0 1 2 2v3h-5a2 2 0 0 0 0 4h5"/><path d="M16.5 14h.1"/>)";
    case Name::Inbox:
        return R"(<path d="M3 13l3-8h12l3 8v6a1 1 0 0 1-1 1H4a1 1 0 0 1-1-1z"/><path d="M3 13h5l1.5 3h5L16 13h5"/>)";
    case Name::Cart:
        return R"(<circle cx="9" cy="20" r="1.3"/><circle cx="18" cy="20" r="1.3"/><path d="M2.5 3.5h2.6l2.4 11.2a1.5 1.5 0 0 0 1.5 1.2h8.6a1.5 1.5 0 0 0 1.5-1.1L21 8H6"/>)";
    case Name::Tag:
        return R"(<path d="M3 12.2V4a1 1 0 0 1 1-1h8.2l8.4 8.4a1.4 1.4 0 0 1 0 2l-7.2 7.2a1.4 1.4 0 0 1-2 0z"/><circle cx="7.5" cy="7.5" r="1.2"/>)";
    case Name::PriceTag:
        return "<path d='M20 12l-8 8-9-9V3h8z'/><circle cx='7.5' cy='7.5' r='1.5'/>";
    case Name::Calendar:
        return R"(<rect x="3.5" y="5" width="17" height="15.5" rx="2"/><path d="M3.5 10h17M8 3v4M16 3v4"/>)";
    case Name::Document:
        return R"(<path d="M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z"/><path d="M14 3v5h5M9 13h6M9 17h6"/>)";
    case Name::Store:
        return R"(<path d="M4 9.5V20h16V9.5"/><path d="M3 9.5L4.5 4h15L21 9.5a3 3 0 0 1-6 0 3 3 0 0 1-6 0 3 3 0 0 1-6 0z"/><path d="M10 20v-5h4v5"/>)";
    case Name::Filter:
        return "<path d='M3 5h18l-7 8v6l-4 2v-8z'/>";
    case Name::Stopwatch:
        return "<circle cx='12' cy='13' r='8'/><path d='M12 9v4l2.5 2.5M9 2h6M12 2v3'/>";
    case Name::Trend:
        // The line climbs through (9,11) and (13,15) to (21,7), which is also the corner of the
        // arrowhead, so both must move together.
        return "<path d='M3 17l6-6 4 4 8-8M15 7h6v6'/>";
    case Name::TableChart:
        return "<rect x='3' y='4' width='18' height='16' rx='2'/><path d='M3 10h18M9 10v10'/>";
    case Name::HistoryBack:
        return "<path d='M3 12a9 9 0 1 0 3-6.7L3 8'/><path d='M3 3v5h5M12 7v5l3 3'/>";
    case Name::Trophy:
        return "<path d='M8 21h8M12 17v4M7 4h10v5a5 5 0 0 1-10 0zM7 6H4a3 3 0 0 0 3 4M17 6h3a3 3 0 0 1-3 4'/>";
    case Name::Bulb:
        return "<path d='M9 18h6M10 21h4M12 3a6 6 0 0 0-4 10.5c.7.7 1 1.5 1 2.5h6c0-1 .3-1.8 1-2.5A6 6 0 0 0 12 3z'/>";

    case Name::Timer:
        return R"(<circle cx="12" cy="13" r="8"/><path d="M12 9v4l2.5 2.5"/><path d="M9.5 2.5h5"/>)";
    case Name::Swap:
        // The lower arrow is the upper one turned by 180 degrees about (12,12): (18,8) becomes
        // (6,16) and (14.5,4.5) becomes (9.5,19.5).
        return R"(<path d="M4 8h14l-3.5-3.5"/><path d="M20 16H6l3.5 3.5"/>)";
    case Name::Drink:
        return R"(<path d="M5 4h14l-2 16H7z"/><path d="M6 9h12"/>)";
    case Name::Upload:
        return R"(<path d="M12 15V4"/><path d="M7.5 8.5L12 4l4.5 4.5"/><path d="M4 15v4a1 1 0 0 0 1 1h14a1 1 0 0 0 1-1v-4"/>)";
    case Name::Download:
        return R"(<path d="M12 3.5v11"/><path d="M7.5 10.5L12 15l4.5-4.5"/><path d="M4 17.5v1.5a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2v-1.5"/>)";
    case Name::Update:
        return R"(<path d="M20.5 12a8.5 8.5 0 1 1-2.5-6"/><path d="M20.5 3.5V8H16"/><path d="M12 8v6"/><path d="M9 11.5l3 3 3-3"/>)";
    case Name::Image:
        return R"(<rect x="3" y="4" width="18" height="16" rx="2"/><circle cx="8.5" cy="9.5" r="1.5"/><path d="M21 16l-5-5-9 9"/>)";
    case Name::BrokenImage:
        return R"(<path d="M3 12V6a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2v5"/><path d="M21 15v3a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-2"/><path d="M3 14l4-2 3 3 4-4 3 2 4-2"/>)";
    case Name::Tune:
        return R"(<path d="M4 6h10M18 6h2M4 12h4M12 12h8M4 18h12M20 18h0"/><circle cx="16" cy="6" r="2"/><circle cx="10" cy="12" r="2"/><circle cx="18" cy="18" r="2"/>)";
    case Name::Printer:
        // Nothing is filled, so the body's lower edge at y = 17 stays visible through the sheet
        // that spans 14 to 21.
        return R"(<path d="M7 9V3h10v6"/><rect x="3" y="9" width="18" height="8" rx="2"/><path d="M7 14h10v7H7z"/>)";
    case Name::Rupee:
        return R"(<path d="M6 4h12M6 9h12M9 4c6 0 6 10 0 10H6l8 7"/>)";

    case Name::SportsBar:
        return R"(<path d="M5 8h10v11a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2V8z"/><path d="M15 10.5h2.5a2 2 0 0 1 2 2v3a2 2 0 0 1-2 2H15"/><path d="M5 8a2.5 2.5 0 0 1 .6-4.9A3 3 0 0 1 10 2.5a3 3 0 0 1 4.4.6A2.5 2.5 0 0 1 15 8"/><path d="M8.5 12v5M11.5 12v5"/>)";
    case Name::Monitor:
        return R"(<rect x="2.5" y="3.5" width="19" height="13" rx="2"/><path d="M8 20.5h8M12 16.5v4"/><path d="M6.5 11l2.5-2.5 2.5 2 3.5-4 2.5 2.5"/>)";
    case Name::Billing:
        return R"(<path d="M5 2.5h14v19l-3-2-2 2-2-2-2 2-2-2-3 2z"/><path d="M9 7.5h6M9 11.5h6M9 15.5h3"/>)";
    case Name::Chart:
        return R"(<path d="M3.5 3.5v17h17"/><path d="M8 16v-4M12.5 16V8M17 16v-6"/>)";

    // Names drawn by paint(). Each one listed here needs a case there, or its pixmap stays fully
    // transparent.
    case Name::Dashboard:
    case Name::Keyboard:
    case Name::TableTop:
    case Name::HistoryLoop:
    case Name::Food:
    case Name::Sync:
    case Name::ReceiptTorn:
    case Name::ReceiptLines:
    case Name::ReceiptPrinter:
        break;
    }
    return nullptr;
}

// Wraps the fragment in a complete SVG document and renders it at device resolution. The fragment
// inherits stroke, width and round ends from the root element, so it carries no colour of its own.
QPixmap svgPixmap(const char *shape, const QColor &color, int size, qreal dpr)
{
    const QByteArray svg = QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" "
                                             "fill=\"none\" stroke=\"")
                           + color.name(QColor::HexRgb).toLatin1()
                           + QByteArrayLiteral("\" stroke-width=\"2\" stroke-linecap=\"round\" "
                                               "stroke-linejoin=\"round\">")
                           + QByteArray(shape) + QByteArrayLiteral("</svg>");
    QSvgRenderer renderer(svg);
    // Size in device pixels, rounded: 18 at a ratio of 2 gives 36, at 1.25 it gives 23.
    QPixmap pm(QSize(size, size) * dpr);
    // A new pixmap has undefined contents, so it must be cleared before drawing.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setOpacity(color.alphaF());
    // Without a target rectangle the drawing fills the painter's viewport. The ratio is still 1
    // here, so that is the full 36 pixels of the example above.
    renderer.render(&p);
    p.end();
    // Set only after painting has ended; from here on the 36-pixel pixmap counts as 18 logical
    // pixels wide.
    pm.setDevicePixelRatio(dpr);
    return pm;
}

// The icons with arcs, dots and zigzags are drawn with the painter's own strokes,
// in the same 24-unit grid and pen as the shapes above.
void paint(Name name, QPainter &p)
{
    switch (name) {
    case Name::HistoryLoop: {
        QPainterPath arc;
        // Path angles are whole degrees, counter-clockwise from three o'clock. The arc starts at
        // 160 and runs clockwise for 320 degrees, leaving a 40-degree gap on the left. Without
        // arcMoveTo() the path would begin with a line from (0,0).
        arc.arcMoveTo(QRectF(3, 3, 18, 18), 160);
        arc.arcTo(QRectF(3, 3, 18, 18), 160, -320);
        p.drawPath(arc);
        p.drawPolyline(QPolygonF({QPointF(2.5, 6.5), QPointF(3.6, 10.6), QPointF(7.5, 9.5)}));
        p.drawPolyline(QPolygonF({QPointF(12, 7.5), QPointF(12, 12), QPointF(15, 14)}));
        break;
    }
    case Name::Food:
        p.drawRoundedRect(QRectF(5, 9, 11, 11), 2, 2);
        // drawArc() counts in sixteenths of a degree, unlike QPainterPath, hence the factor 16.
        // From −90 over 180 degrees this is the right half of a circle; its ends at x = 17 touch
        // the body, whose edge is at x = 16, through the width of the pen.
        p.drawArc(QRectF(14, 11, 6, 6), -90 * 16, 180 * 16);
        p.drawLine(QPointF(8, 3), QPointF(8, 6));
        p.drawLine(QPointF(12, 3), QPointF(12, 6));
        break;
    case Name::TableTop:
        p.drawRoundedRect(QRectF(3, 6, 18, 12), 2, 2);
        p.drawEllipse(QPointF(5.5, 8.5), 0.8, 0.8);
        p.drawEllipse(QPointF(18.5, 15.5), 0.8, 0.8);
        p.drawEllipse(QPointF(12, 12), 1.5, 1.5);
        break;
    case Name::Sync:
        // Two arcs of 150 degrees, from 30 to 180 and from 210 to 360, leave two gaps of 30
        // degrees. The arrowheads sit at the 30 and 210 degree ends, and the second is the first
        // turned about (12,12): (16,3.5) becomes (8,20.5).
        p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 150 * 16);
        p.drawArc(QRectF(4, 4, 16, 16), 210 * 16, 150 * 16);
        p.drawPolyline(QPolygonF({QPointF(16, 3.5), QPointF(19.2, 7.5), QPointF(15, 8.5)}));
        p.drawPolyline(QPolygonF({QPointF(8, 20.5), QPointF(4.8, 16.5), QPointF(9, 15.5)}));
        break;
    case Name::Keyboard:
        p.drawRoundedRect(QRectF(2, 6, 20, 12), 2, 2);
        // Dots at x = 6, 9, 12, 15 and 18, centred on the frame. A point takes the shape of the
        // round pen, so each is 2 units wide with 1 unit between them.
        for (int i = 0; i < 5; ++i)
            p.drawPoint(QPointF(6 + i * 3, 10));
        p.drawLine(QPointF(8, 14), QPointF(16, 14));
        break;
    case Name::Dashboard:
        // The four tiles keep the same 4-unit gap everywhere: 10 to 14 between the columns, 12 to
        // 16 in the left one and 8 to 12 in the right one.
        p.drawRoundedRect(QRectF(3, 3, 7, 9), 1.5, 1.5);
        p.drawRoundedRect(QRectF(14, 3, 7, 5), 1.5, 1.5);
        p.drawRoundedRect(QRectF(14, 12, 7, 9), 1.5, 1.5);
        p.drawRoundedRect(QRectF(3, 16, 7, 5), 1.5, 1.5);
        break;
    case Name::ReceiptTorn:
        // A polyline does not close itself, so the first point is repeated at the end to draw the
        // top edge.
        p.drawPolyline(QPolygonF({QPointF(5, 3), QPointF(5, 21), QPointF(8, 19), QPointF(11, 21), QPointF(14, 19),
                                  QPointF(17, 21), QPointF(19, 19), QPointF(19, 3), QPointF(5, 3)}));
        p.drawLine(QPointF(8, 8), QPointF(16, 8));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        break;
    case Name::ReceiptLines: {
        QPainterPath paper;
        paper.moveTo(5, 3);
        paper.lineTo(19, 3);
        paper.lineTo(19, 21);
        // The zigzag is symmetric about x = 12: 16.5 pairs with 7.5 and 14 with 10.
        paper.lineTo(16.5, 19.5);
        paper.lineTo(14, 21);
        paper.lineTo(12, 19.5);
        paper.lineTo(10, 21);
        paper.lineTo(7.5, 19.5);
        paper.lineTo(5, 21);
        paper.closeSubpath();
        p.drawPath(paper);
        p.drawLine(QPointF(8.5, 8), QPointF(15.5, 8));
        p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
        p.drawLine(QPointF(8.5, 16), QPointF(12.5, 16));
        break;
    }
    case Name::ReceiptPrinter: {
        p.drawPolyline(QPolygonF({QPointF(6, 9), QPointF(6, 3), QPointF(18, 3), QPointF(18, 9)}));
        QPainterPath body;
        body.addRoundedRect(QRectF(3, 9, 18, 8), 2, 2);
        p.drawPath(body);
        // The sheet overlaps the body between y = 14 and 17. With no brush set, both outlines stay
        // visible there.
        p.drawRect(QRectF(6, 14, 12, 7));
        p.drawPoint(QPointF(17.5, 12));
        break;
    }
    // Names that shape() answers do not get here through pixmap().
    default:
        break;
    }
}

// Takes the other order to the same result as svgPixmap(): the ratio is set before painting, so
// the painter works in logical pixels and Qt applies the density.
QPixmap paintedPixmap(Name name, const QColor &color, int size, qreal dpr)
{
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit grid to the logical size. For size 18 the factor is 0.75, making the pen
    // 1.5 logical pixels wide, or 3 device pixels at a ratio of 2.
    p.scale(size / 24.0, size / 24.0);
    // The pen carries the colour with its alpha, so no separate opacity is needed here.
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    paint(name, p);
    return pm;
}

} // namespace

QPixmap pixmap(Name name, const QColor &color, int size, qreal dpr)
{
    if (const char *svg = shape(name))
        return svgPixmap(svg, color, size, dpr);
    return paintedPixmap(name, color, size, dpr);
}

QIcon icon(Name name, const QColor &color, int size)
{
    // Holds the drawing at two densities, so that QIcon can choose a sharp one on ordinary and on
    // high-density screens. For size 20 these are pixmaps of 20 and 40 pixels, both 20 logical
    // pixels wide.
    QIcon result;
    result.addPixmap(pixmap(name, color, size, 1.0));
    result.addPixmap(pixmap(name, color, size, 2.0));
    return result;
}

} // namespace AppIcons
