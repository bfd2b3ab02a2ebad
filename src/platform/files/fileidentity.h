#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace quillet {

// Which file a path named, and as it was then: a file written by another program since, or put in
// its place, has another identity.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;

    bool operator==(const FileIdentity&) const = default;
};

// The identity of the file `path` names (through links, as reading and saving go); nothing when
// there is no regular file there.
std::optional<FileIdentity> identityOf(const QString& path);

} // namespace quillet
