#pragma once

#include <QByteArrayView>
#include <QString>

namespace quillet {

struct WriteResult
{
    bool ok;
    QString error; // a sentence or two for the user; empty when ok
};

// Replaces the file at `path` with `bytes`, or leaves it exactly as it was and says why not.
// Keeps the file's mode, owner, group and hard links; a symbolic link stays a link and its final
// target is written. A file with several hard links is rewritten in place, with its old content
// kept in a hidden copy beside it until the new content is on the disk. A save also clears the
// temporary files that earlier saves of the same file left behind when their program died.
WriteResult writeFileSafely(const QString& path, QByteArrayView bytes);

} // namespace quillet
