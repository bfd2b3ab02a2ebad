#pragma once

#include <QString>

namespace quillet {

// True when this user may create and replace files in `folder` (its permissions, as this process
// acts, not who started it).
bool canWriteInFolder(const QString& folder);

// The user's own folder for this program's settings: $XDG_CONFIG_HOME/orv-quillet, by default
// ~/.config/orv-quillet.
QString userSettingsHome();

} // namespace quillet
