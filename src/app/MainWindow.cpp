#include "app/MainWindow.h"

#include <QCloseEvent>
#include <QIcon>

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    setWindowTitle(QStringLiteral("Tavrel"));
    setWindowIcon(QIcon(QStringLiteral(":/assets/icons/tavrel.svg")));
    setMinimumSize(800, 600);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_closeGuard && !m_closeGuard()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
