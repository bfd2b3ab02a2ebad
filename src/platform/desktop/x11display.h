#pragma once

// Xlib's Display, without pulling its macros into every file that includes this header.
using Display = struct _XDisplay;

namespace quillet {

// Qt's own X connection, or null on any other platform.
Display* qtDisplay();

} // namespace quillet
