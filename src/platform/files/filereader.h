#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace quillet {

struct ReadResult
{
    bool ok = false;
    QByteArray bytes;
    QString error; // a sentence a person understands, when not ok
};

// Told how many of how many bytes have been read so far; returns false to stop reading, which
// then fails with an empty error.
using ReadProgress = std::function<bool(qint64 done, qint64 total)>;

// Reads a whole regular file. Folders, devices and pipes are refused without blocking.
ReadResult readWholeFile(const QString& path, const ReadProgress& progress = {});

// The same for a file already opened (with O_NONBLOCK) as `fd`, which this closes; `path` is the
// name its messages give.
ReadResult readWholeOpenFile(int fd, const QString& path, const ReadProgress& progress = {});

// The first `count` bytes of a regular file, or all of it when it is shorter, refused as
// readWholeFile refuses.
ReadResult readFileStart(const QString& path, qint64 count);

} // namespace quillet
