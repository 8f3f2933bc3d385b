#pragma once

#include <QString>

// Hears what happens to the program's window (see MainWindow::addWindowListener).
class WindowListener
{
public:
    virtual ~WindowListener() = default;

    // The user asked to close the window; while the prevent-close mode is on the
    // window stays unless a listener calls MainWindow::destroyWindow().
    virtual void onWindowClose() {}
    virtual void onWindowMinimize() {}
    // The window lost the focus.
    virtual void onWindowBlur() {}
    // Every event by name: "close", "minimize", "maximize", "restore", "blur",
    // "focus", "hide", "show".
    virtual void onWindowEvent(const QString &name) {}
};
