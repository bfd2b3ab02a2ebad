#include "platform/desktop/systemlockkeys.h"

#include "platform/desktop/x11lockkeys.h"

namespace quillet {

std::unique_ptr<LockKeys> createSystemLockKeys()
{
    // Reads every lock as off where the desktop is not X11.
    return std::make_unique<X11LockKeys>();
}

} // namespace quillet
