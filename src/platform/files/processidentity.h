#pragma once

#include <QString>

namespace quillet {

// A name for this process that no later process shares, even one that gets the same process id:
// the id and the moment the process started, as "<id>-<start>".
QString thisProcessIdentity();

// Whether the process that had `identity` is still running. One that has ended but has not been
// collected by its parent yet is not.
bool isProcessRunning(const QString& identity);

} // namespace quillet
