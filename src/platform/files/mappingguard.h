#pragma once

#include <cstddef>

namespace quillet {

// Copies bytes out of a mapped file, surviving the file being shortened by another program while
// it is mapped: the kernel answers a touch of a page past the new end with SIGBUS, which would
// end the program. Inside a guarded copy the signal instead makes the copy return false; a SIGBUS
// anywhere else, or on another thread, ends the program as it always would.
//
// The copy itself is a plain memcpy, so nothing that needs cleaning up is on the stack when the
// signal jumps back out of it.
bool copyGuarded(void* to, const void* from, std::size_t bytes);

} // namespace quillet
