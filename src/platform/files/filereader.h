#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace quillet {

class FileSource;

struct ReadResult
{
    bool ok = false;
    QByteArray bytes;
    QString error; // a sentence a person understands, when not ok
    // The file, open to be read on demand, when it is too large to hold in memory; `bytes` are
    // then empty.
    std::shared_ptr<const FileSource> source;
    // Not read because memory had no room for it.
    bool outOfRoom = false;
};

// Told how many of how many bytes have been read so far; returns false to stop reading, which
// then fails with an empty error.
using ReadProgress = std::function<bool(qint64 done, qint64 total)>;

// The environment variable that makes every file over that many bytes read on demand rather than
// held in memory, whatever the memory: how the tests reach that path with small files. Read once.
inline constexpr char ReadOnDemandOverVariable[] = "QUILLET_READ_ON_DEMAND_OVER";

// The bytes of a regular file for Open: read into memory up to 256 MiB when they fit there
// comfortably (with the text's index beside them), and beyond that the file kept open to be read
// on demand.
ReadResult readFileBytes(const QString& path);
// Whether readFileBytes keeps a regular file of `size` bytes to be read on demand.
bool readsOnDemand(qint64 size);
// Keeps a regular file open to be read on demand whatever its size: for a file that turned out
// not to fit in memory after all (threads and what else the program took since it was judged to
// fit). UTF-16 files and files that are not regular are refused as readWholeFile refuses them.
ReadResult readOnDemand(const QString& path);

// Reads a whole regular file. Folders, devices and pipes are refused without blocking.
ReadResult readWholeFile(const QString& path, const ReadProgress& progress = {});

// The same for a file already opened (with O_NONBLOCK) as `fd`, which this closes; `path` is the
// name its messages give.
ReadResult readWholeOpenFile(int fd, const QString& path, const ReadProgress& progress = {});

// The first `count` bytes of a regular file, or all of it when it is shorter, refused as
// readWholeFile refuses.
ReadResult readFileStart(const QString& path, qint64 count);

} // namespace quillet
