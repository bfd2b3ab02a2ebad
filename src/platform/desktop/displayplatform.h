#pragma once

namespace quillet {

// Runs before the application object exists. Where an X display is reachable the program runs on
// it, also inside a Wayland session: only there can it place its windows, bring a dialog back to
// the front and read the lock keys. A platform the user chose (QT_QPA_PLATFORM) is kept, and
// without an X display the toolkit picks its own (a Wayland client then, with every lock off).
void preferX11Display();

} // namespace quillet
