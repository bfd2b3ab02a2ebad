#pragma once

#include <QByteArray>

#include <sys/stat.h>

namespace quillet {

// What a new file must take over from the file it replaces, beyond its mode.

// Gives the new file every extended attribute of the file it replaces, which includes its access
// list and its security label, and none that the original lacks (a folder's default access list,
// say). False, with errno set, when one cannot be carried over.
bool carryAttributes(const QByteArray& original, int fd);

// Gives the new file the target's owner and group; false when this user may not.
bool keepOwnership(int fd, const struct stat& target);

} // namespace quillet
