#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Watches the window of a widget and tells when its width crosses the desktop
// breakpoint, so a screen can swap its layout. It follows the widget into
// another window when the widget is re-parented.
//
//   auto *watcher = new ResponsiveWatcher(this);
//   connect(watcher, &ResponsiveWatcher::layoutModeChanged, this, &Screen::rebuild);
class ResponsiveWatcher : public QObject
{
    Q_OBJECT
public:
    // `widget` also becomes the watcher's parent.
    explicit ResponsiveWatcher(QWidget *widget);

    // The mode at the last check (Responsive::isDesktop of the widget).
    bool isDesktop() const { return m_desktop; }

signals:
    void layoutModeChanged(bool desktop);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void attachToWindow();
    void recheck();

    QWidget *m_widget;
    QPointer<QWidget> m_window;
    bool m_desktop = false;
};
