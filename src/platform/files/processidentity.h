#pragma once

#include <QString>

namespace quillet {

// A name for this process that no later process shares, even one that gets the same process id:
// the id and the moment the process started, as "<id>-<start>".
QString thisProcessIdentity();

// Whether the process that had `identity` is still running.
bool isProcessRunning(const QString& identity);

} // namespace quillet
