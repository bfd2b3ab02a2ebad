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
// Keeps the file's mode, owner, group, extended attributes (access lists and security labels among
// them) and hard links; a symbolic link stays a link and its final target is written. The new text
// is written whole beside the file before anything is replaced, in a file that has no name until
// then where the file system allows. A file that cannot be replaced by a rename (one with several
// hard links, one mounted onto another, one whose attributes a new file may not take) is rewritten
// in place instead, with its old content kept in a hidden copy beside it until the new content is
// on the disk. Nothing is ever removed that this save did not make.
WriteResult writeFileSafely(const QString& path, QByteArrayView bytes);

} // namespace quillet
