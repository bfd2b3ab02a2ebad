#pragma once

#include "platform/desktop/registry.h"

#include <QString>

namespace quillet {

// Reads one registry value as text: a string as stored (without its terminating NUL), a 32-bit
// number as its decimal digits. False, with `keyVal` emptied, when the key or value is missing or
// holds a type that has no text form.
bool GetKeyValue(Registry& registry, RegistryKey keyRoot, const QString& keyName,
    const QString& subKeyRef, QString& keyVal);

} // namespace quillet
