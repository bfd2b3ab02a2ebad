#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace quillet {

class MappedFile;

struct ReadResult
{
    bool ok = false;
    QByteArray bytes;
    QString error; // a sentence a person understands, when not ok
    // The file's mapping when `bytes` are its mapped pages rather than a copy; it must outlive
    // them, which ByteText::index sees to.
    std::shared_ptr<const MappedFile> mapping;
};

// The environment variable that makes every file over that many bytes mapped rather than read,
// whatever the memory: how the tests reach the mapped path with small files. Read once.
inline constexpr char MapFilesOverVariable[] = "QUILLET_MAP_FILES_OVER";

// The bytes of a regular file for Open: read into memory when they fit there comfortably (with
// the text's index beside them), and mapped read-only beyond that.
ReadResult readFileBytes(const QString& path);

// Reads a whole regular file. Folders, devices and pipes are refused without blocking.
ReadResult readWholeFile(const QString& path);

// The same for a file already opened (with O_NONBLOCK) as `fd`, which this closes; `path` is the
// name its messages give.
ReadResult readWholeOpenFile(int fd, const QString& path);

} // namespace quillet
