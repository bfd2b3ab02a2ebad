/*
 * Gives the X connection Qt opened, and its display name, or null and empty when there is no
 * application or it does not run on X11.
 */
#include "platform/desktop/x11display.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <X11/Xlib.h>

namespace quillet {

Display* qtDisplay()
{
    const auto* app = qGuiApp;
    if (!app)
        return nullptr;
    const auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

QByteArray qtDisplayName()
{
    Display* display = qtDisplay();
    return display ? QByteArray(XDisplayString(display)) : QByteArray();
}

} // namespace quillet
