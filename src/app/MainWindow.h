#pragma once

#include <QList>
#include <QMainWindow>

#include "widgets/WindowGuard.h"

// The program's one top-level window. Listeners (the signed-in shells) hear its
// close requests, minimising, loss of focus and every other window event, and
// may keep it open and on screen.
class MainWindow
    : public QMainWindow
    , public WindowGuard
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    void addWindowListener(WindowListener *listener) override;
    void removeWindowListener(WindowListener *listener) override;
    QList<WindowListener *> windowListeners() const { return m_listeners; }

    // With the mode on, a close request is handed to the listeners instead of
    // closing the window. It has no effect while nobody listens, so a signed-out
    // window still closes.
    void setPreventClose(bool prevent) override { m_preventClose = prevent; }
    bool preventsClose() const { return m_preventClose; }

    // Closes the window for good, whatever the mode (the program ends with it).
    void destroyWindow() override;
    // Brings the window back: un-minimised, shown, raised and focused.
    void restoreAndFocus() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void notify(void (WindowListener::*handler)());
    void notifyEvent(const QString &name);

    QList<WindowListener *> m_listeners;
    bool m_preventClose = false;
    bool m_destroying = false;
    bool m_restorePending = false;
};
