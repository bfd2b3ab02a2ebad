#pragma once

#include <QByteArray>
#include <QString>

namespace quillet {

struct ReadResult
{
    bool ok = false;
    QByteArray bytes;
    QString error; // a sentence a person understands, when not ok
};

// Reads a whole regular file. Folders, devices and pipes are refused without blocking.
ReadResult readWholeFile(const QString& path);

// The same for a file already opened (with O_NONBLOCK) as `fd`, which this closes; `path` is the
// name its messages give.
ReadResult readWholeOpenFile(int fd, const QString& path);

} // namespace quillet
