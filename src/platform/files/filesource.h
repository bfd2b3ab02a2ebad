#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace quillet {

// A file too large to hold in memory, read on demand: an open descriptor that reads any range with
// pread. Another program may shorten or rewrite the file meanwhile; a read that comes back short
// says so, and the reader checks what it got against what it indexed. Nothing is mapped, so no
// signal can come of a shortened file, and a range is copied once, by the kernel.
class FileSource
{
public:
    // Takes over `fd`, open for reading, named `path`; `size` is the file's size when indexed.
    static std::shared_ptr<const FileSource> take(int fd, qint64 size, const QString& path);

    ~FileSource();
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    qint64 size() const { return m_size; }
    const QString& path() const { return m_path; }
    // Which file it is: its device and inode.
    quint64 device() const { return m_device; }
    quint64 inode() const { return m_inode; }

    // Reads [offset, offset + count) into `into`; false when the file no longer holds all of it
    // or cannot be read. Safe on any thread.
    bool read(qint64 offset, qint64 count, char* into) const;
    // The same into a new array; empty when it could not be read whole.
    QByteArray read(qint64 offset, qint64 count) const;

private:
    FileSource(int fd, qint64 size, const QString& path);

    int m_fd;
    qint64 m_size;
    QString m_path;
    quint64 m_device = 0;
    quint64 m_inode = 0;
};

} // namespace quillet
