/*
 * Relays window events to the registered listeners: close, minimise and blur go through a handler
 * of their own and then by name, the others by name only. closeEvent() can turn a close request
 * down and pass it to the listeners, and destroyWindow() gets past that refusal. Both rely on
 * m_destroying, which is never reset: once it is set, closes go through and window events are no
 * longer relayed.
 */
#include "app/MainWindow.h"

#include "widgets/WindowListener.h"

#include <QCloseEvent>
#include <QIcon>
#include <QTimer>
#include <QWindowStateChangeEvent>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Tavrel"));
    setWindowIcon(QIcon(QStringLiteral(":/assets/icons/tavrel.svg")));
    setMinimumSize(800, 600);
}

MainWindow::~MainWindow()
{
    // The screens go first, while the listener list they leave is still here.
    m_destroying = true;
    delete takeCentralWidget();
    m_listeners.clear();
}

void MainWindow::addWindowListener(WindowListener *listener)
{
    // Refusing duplicates means a listener hears each event once, however often it registers.
    if (listener && !m_listeners.contains(listener))
        m_listeners.append(listener);
}

void MainWindow::removeWindowListener(WindowListener *listener)
{
    m_listeners.removeAll(listener);
}

void MainWindow::notify(void (WindowListener::*handler)())
{
    // A listener may go away (or end the window) while others are told.
    const QList<WindowListener *> listeners = m_listeners;
    // The loop runs over the copy but checks the live list: if A's handler removes B, B is still
    // in the copy yet is skipped. A listener added meanwhile waits for the next event.
    for (WindowListener *l : listeners) {
        if (m_listeners.contains(l))
            (l->*handler)();
    }
}

void MainWindow::notifyEvent(const QString &name)
{
    const QList<WindowListener *> listeners = m_listeners;
    for (WindowListener *l : listeners) {
        if (m_listeners.contains(l))
            l->onWindowEvent(name);
    }
}

void MainWindow::destroyWindow()
{
    if (m_destroying)
        return;
    // Set before the deferred close(), so that closeEvent() accepts it even while closing is
    // prevented. It also makes a pending restoreAndFocus() do nothing.
    m_destroying = true;
    // After the listener that asked has returned.
    QTimer::singleShot(0, this, [this] { close(); });
}

void MainWindow::restoreAndFocus()
{
    // Changing the state from inside a state change is not taken well by every
    // platform: do it right after.
    if (m_restorePending || m_destroying)
        return;
    // Several requests before the timer fires become one restore.
    m_restorePending = true;
    QTimer::singleShot(0, this, [this] {
        m_restorePending = false;
        if (m_destroying)
            return;
        // Only the minimised bit is cleared, so a window that was minimised while maximised comes
        // back maximised.
        if (windowState() & Qt::WindowMinimized)
            setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        if (!isVisible())
            show();
        raise();
        activateWindow();
    });
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_destroying || !m_preventClose || m_listeners.isEmpty()) {
        QMainWindow::closeEvent(event);
        return;
    }
    // The window stays open unless a listener calls destroyWindow(), whose close() arrives here
    // again with m_destroying set.
    event->ignore();
    notify(&WindowListener::onWindowClose);
    notifyEvent(QStringLiteral("close"));
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (m_destroying)
        return;
    if (event->type() == QEvent::WindowStateChange) {
        const auto *change = static_cast<QWindowStateChangeEvent *>(event);
        const Qt::WindowStates now = windowState();
        const Qt::WindowStates before = change->oldState();
        // Minimising is tested first because a minimised window can keep its maximised flag: going
        // from maximised to both flags reports "minimize".
        if ((now & Qt::WindowMinimized) && !(before & Qt::WindowMinimized)) {
            notify(&WindowListener::onWindowMinimize);
            notifyEvent(QStringLiteral("minimize"));
        } else if ((now & Qt::WindowMaximized) && !(before & Qt::WindowMaximized)) {
            notifyEvent(QStringLiteral("maximize"));
        } else if (!(now & (Qt::WindowMinimized | Qt::WindowMaximized))) {
            notifyEvent(QStringLiteral("restore"));
        }
    } else if (event->type() == QEvent::ActivationChange) {
        if (isActiveWindow()) {
            notifyEvent(QStringLiteral("focus"));
        } else {
            notify(&WindowListener::onWindowBlur);
            notifyEvent(QStringLiteral("blur"));
        }
    }
}

void MainWindow::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    if (!m_destroying)
        notifyEvent(QStringLiteral("hide"));
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_destroying)
        notifyEvent(QStringLiteral("show"));
}
