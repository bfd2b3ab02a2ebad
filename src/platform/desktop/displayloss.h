#pragma once

#include <functional>

namespace quillet {

// When the connection to the X server breaks (the server ended, the session's display went away),
// the toolkit ends the process with exit() from inside the event loop: the program's own exit
// path never runs, but the functions registered with atexit() do, on the same thread. `lastWords`
// runs there, once; clearing it (an empty function) before an ordinary end keeps it from running.
void setLastWordsOnDisplayLoss(std::function<void()> lastWords);

} // namespace quillet
