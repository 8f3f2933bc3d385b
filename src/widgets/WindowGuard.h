#pragma once

class QWidget;
class WindowListener;

// What a signed-in screen may ask of the top-level window it lives in: hear its
// events, keep it from closing while games run, bring it back, or close it for good.
// The program's window implements it; screens find it through QWidget::window().
class WindowGuard
{
public:
    virtual ~WindowGuard() = default;

    virtual void addWindowListener(WindowListener *listener) = 0;
    virtual void removeWindowListener(WindowListener *listener) = 0;
    // With the mode on, a close request goes to the listeners instead of closing.
    virtual void setPreventClose(bool prevent) = 0;
    // Closes the window for good, whatever the mode.
    virtual void destroyWindow() = 0;
    // Un-minimised, shown, raised and focused.
    virtual void restoreAndFocus() = 0;

    // The guard of the window that holds `widget`, if that window has one.
    static WindowGuard *of(QWidget *widget);
};
