#pragma once

class QWidget;

namespace quillet {

// Keeps a top-level window, frame included, inside its screen's available area (the screen less
// panels and docks): a window that can be resized shrinks to fit, and any window moves in from an
// edge it stands over. Before the window manager has framed the window, the frame of another
// framed window of the program stands in for its own.
void keepOnScreen(QWidget& window);

// keepOnScreen now, and once more when the window manager first frames the window, since only then
// is the frame's real size known.
void keepOnScreenOnceFramed(QWidget& window);

// Puts the window's frame, not only its client area, in the middle of the screen's available
// area, then keeps it on the screen; once more when the window manager first frames the window,
// whose title bar would otherwise push the middle down.
void centerOnScreen(QWidget& window);

// Puts the window's frame in the middle of the owner's frame, then keeps it on the screen.
void centerOnWindow(QWidget& window, const QWidget& owner);

} // namespace quillet
