/*
 * Filters the events of a widget and of its window, and reports a resize only when it changes the
 * layout mode.
 */
#include "core/theme/ResponsiveWatcher.h"

#include "core/theme/Responsive.h"

#include <QEvent>
#include <QWidget>

ResponsiveWatcher::ResponsiveWatcher(QWidget *widget)
    : QObject(widget)
    , m_widget(widget)
{
    // The starting mode is stored without a signal, so the first layout has to read isDesktop().
    m_desktop = Responsive::isDesktop(widget);
    widget->installEventFilter(this);
    attachToWindow();
}

void ResponsiveWatcher::attachToWindow()
{
    QWidget *window = m_widget->window();
    if (window == m_window)
        return;
    // The filter on the widget itself stays, as it reports the next change of parent.
    if (m_window && m_window != m_widget)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window != m_widget)
        window->installEventFilter(this);
}

bool ResponsiveWatcher::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        if (watched == m_widget) {
            // The new window comes first, so its later resizes are heard.
            attachToWindow();
            recheck();
        }
        break;
    case QEvent::Resize:
    case QEvent::Show:
        if (watched == m_window)
            recheck();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ResponsiveWatcher::recheck()
{
    const bool desktop = Responsive::isDesktop(m_widget);
    if (desktop == m_desktop)
        return;
    m_desktop = desktop;
    emit layoutModeChanged(desktop);
}
