#pragma once

class QWidget;

namespace quillet {

// Keeps a top-level window out of the desktop's taskbar each time it is shown, as the program's
// dialogs are kept out. Does nothing where the desktop has no such notion that we know of.
void keepOutOfTaskbar(QWidget& window);

} // namespace quillet
