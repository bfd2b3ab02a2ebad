#pragma once

#include <QByteArray>

// Xlib's Display, without pulling its macros into every file that includes this header.
using Display = struct _XDisplay;

namespace quillet {

// Qt's own X connection, or null on any other platform.
Display* qtDisplay();
// The name of the display Qt opened, for a connection of the program's own to the same server.
QByteArray qtDisplayName();

} // namespace quillet
