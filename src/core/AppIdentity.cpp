#include "core/AppIdentity.h"

#include <QCoreApplication>
#include <QGuiApplication>

#ifndef TAVREL_APP_ID
#define TAVREL_APP_ID "app.tavrel.Tavrel"
#endif

void applyAppIdentity()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tavrel"));
    // Also the X11 window class ("tavrel"): the desktop entry's StartupWMClass names it.
    QCoreApplication::setApplicationName(QStringLiteral("tavrel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TAVREL_VERSION));
    // The installed desktop entry is <id>.desktop; Wayland compositors match the window
    // to its menu entry and icon by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(TAVREL_APP_ID));
}
