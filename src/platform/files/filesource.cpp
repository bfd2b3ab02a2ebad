/*
 * Holds a descriptor open so that any byte range of a large file can be read later. take advises
 * sequential access and builds the object. The constructor records the device and inode. read
 * fills a range with repeated pread calls, and the array form wraps that. The descriptor is closed
 * only when the last shared holder lets go.
 */
#include "platform/files/filesource.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

FileSource::FileSource(int fd, qint64 size, const QString& path)
    : m_fd(fd)
    , m_size(size)
    , m_path(path)
{
    struct stat info
    {
    };
    // When fstat fails, device and inode stay 0.
    if (::fstat(fd, &info) == 0) {
        m_device = quint64(info.st_dev);
        m_inode = quint64(info.st_ino);
    }
}

FileSource::~FileSource()
{
    ::close(m_fd);
}

std::shared_ptr<const FileSource> FileSource::take(int fd, qint64 size, const QString& path)
{
    // Read from front to back once, by the index; then a chunk at a time where the user looks.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return std::shared_ptr<const FileSource>(new FileSource(fd, size, path));
}

bool FileSource::read(qint64 offset, qint64 count, char* into) const
{
    while (count > 0) {
        // pread takes its own offset, so concurrent reads never move a shared file position.
        const ssize_t got = ::pread(m_fd, into, std::size_t(count), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero bytes means the file ended before the range did. For example, reading 100 bytes at
        // 900 from a file now 950 long gets 50 bytes, then 0, and fails.
        if (got <= 0)
            return false;
        into += got;
        offset += got;
        count -= got;
    }
    return true;
}

QByteArray FileSource::read(qint64 offset, qint64 count) const
{
    QByteArray bytes(count, Qt::Uninitialized);
    if (!read(offset, count, bytes.data()))
        return {};
    return bytes;
}

} // namespace quillet
