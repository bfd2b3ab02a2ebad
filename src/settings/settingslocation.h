#pragma once

#include <QString>

namespace quillet {

// The settings folder this user reads and writes. It is the AppFiles folder beside the program
// wherever this user may write there (a build, a copy in the user's own folder). Under an install
// the user cannot write to, it is AppFiles in the user's own settings home, made from the
// installed defaults the first time; when that cannot be made, the installed folder is still read.
// A folder beside the program that belongs to another user counts as one the user cannot write.
QString settingsFolderFor(const QString& programFolder);

} // namespace quillet
