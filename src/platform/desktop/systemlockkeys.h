#pragma once

#include "platform/desktop/lockkeys.h"

#include <memory>

namespace quillet {

// The lock-key state of the desktop the program runs on; all off where it cannot be read.
std::unique_ptr<LockKeys> createSystemLockKeys();

} // namespace quillet
