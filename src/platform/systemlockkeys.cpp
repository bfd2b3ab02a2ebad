/*
 * Supplies the platform's lock-key reader, which reports every lock key as off whatever the
 * keyboard's state.
 */
#include "systemlockkeys.h"

namespace quillet {

namespace {
class NoLockKeys : public LockKeys
{
public:
    bool isOn(LockKey) const override { return false; }
};
} // namespace

std::unique_ptr<LockKeys> createSystemLockKeys()
{
    return std::make_unique<NoLockKeys>();
}

} // namespace quillet
