#pragma once

#include <QString>

namespace quillet {

// True when nothing is at `path` yet (not even a dangling link) and the folder it names exists, so
// that a document can take the name now and its first save create the file.
bool namesFileToCreate(const QString& path);

} // namespace quillet
