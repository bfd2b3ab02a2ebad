/*
 * Selects xcb only when no platform was chosen and DISPLAY names an X display.
 */
#include "platform/desktop/displayplatform.h"

#include <QByteArray>
#include <QtGlobal>

namespace quillet {

void preferX11Display()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("xcb"));
}

} // namespace quillet
