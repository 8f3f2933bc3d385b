#pragma once

class QWidget;

// The one layout breakpoint: a window at least 1200 logical pixels wide gets a
// screen's desktop layout, a narrower one its mobile layout. Use
// ResponsiveWatcher to hear about a window crossing it.
namespace Responsive {

inline constexpr int desktopBreakpoint = 1200;

// Whether the window that holds `widget` is at least 1200 logical pixels wide.
// A widget without a window (nullptr) counts as mobile.
bool isDesktop(const QWidget *widget);
// The same test for a width.
constexpr bool isDesktopWidth(int width)
{
    return width >= desktopBreakpoint;
}

} // namespace Responsive
