#pragma once

#include "core/theme/AppColorScheme.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;
class ResponsiveWatcher;

// Base of the sign-in screens: one page built for the desktop or the mobile
// layout, built again whenever the window crosses the breakpoint or the theme
// changes. The form's controls are kept across rebuilds (keep()), so typed text,
// error texts and the focus survive a live switch; only the chrome around them
// is made anew.
class ResponsiveScreen : public QWidget
{
    Q_OBJECT
public:
    explicit ResponsiveScreen(QWidget *parent = nullptr);

    bool isDesktopLayout() const { return m_desktop; }
    // The page on screen now (its object name is "desktopLayout" or "mobileLayout").
    QWidget *page() const { return m_page; }

protected:
    // Builds the page for the layout, placing the kept controls in it.
    virtual QWidget *buildPage(bool desktop) = 0;
    // Called after every rebuild (labels of kept fields follow the page's colours).
    virtual void pageBuilt() {}

    // Rebuilds now, for the current width. A screen calls it once at the end of its
    // constructor and again when its state changes the page's shape.
    void rebuildPage();
    // A control that lives as long as the screen and moves from page to page.
    void keep(QWidget *control);
    // Colours of the page being built: the light scheme on desktop, the theme's on mobile.
    AppColorScheme scheme() const;

private:
    ResponsiveWatcher *m_watcher;
    QVBoxLayout *m_layout;
    QWidget *m_page = nullptr;
    QWidget *m_stash; // hidden home of kept controls the current page leaves out
    QList<QPointer<QWidget>> m_kept;
    bool m_desktop = false;
};
