#include "platform/files/filereader.h"

#include "platform/files/filenames.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

namespace {

// The view of the text counts in int, and the text takes twice the file's size in memory and more
// on screen; a larger file is refused before any of it is read rather than failing half way.
constexpr qint64 largestFile = qint64(1) << 30;

QString tooLarge(const QString& path)
{
    return QStringLiteral("%1 is too large to open: it holds more than 1 GB.").arg(path);
}

QString describeOpenError(int error, const QString& path)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("The file %1 does not exist.").arg(path);
    case ENOTDIR:
        return QStringLiteral("The folder of %1 does not exist.").arg(path);
    case EACCES:
    case EPERM:
        return QStringLiteral("Permission denied: %1 cannot be read.").arg(path);
    case EISDIR:
        return QStringLiteral("%1 is a folder, not a file.").arg(path);
    default:
        return QStringLiteral("%1 could not be read: %2.")
            .arg(path, QString::fromLocal8Bit(std::strerror(error)));
    }
}

} // namespace

ReadResult readWholeFile(const QString& path)
{
    // Non-blocking, so that opening a pipe never waits for a writer.
    const int fd = ::open(nativeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        ReadResult result;
        result.error = describeOpenError(errno, path);
        return result;
    }
    return readWholeOpenFile(fd, path);
}

ReadResult readWholeOpenFile(int fd, const QString& path)
{
    ReadResult result;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0) {
        result.error = describeOpenError(errno, path);
        ::close(fd);
        return result;
    }
    if (S_ISDIR(info.st_mode)) {
        result.error = describeOpenError(EISDIR, path);
        ::close(fd);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.error = QStringLiteral("%1 is not a regular file.").arg(path);
        ::close(fd);
        return result;
    }
    if (info.st_size > largestFile) {
        result.error = tooLarge(path);
        ::close(fd);
        return result;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(info.st_size));
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // The file grew while being read, maybe without end.
            if (filled > largestFile) {
                result.error = tooLarge(path);
                ::close(fd);
                return result;
            }
            bytes.resize(bytes.size() + 65536);
        }
        const ssize_t count
            = ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            result.error = describeOpenError(errno, path);
            ::close(fd);
            return result;
        }
        if (count == 0)
            break;
        filled += count;
    }
    ::close(fd);
    bytes.truncate(filled);
    result.ok = true;
    result.bytes = std::move(bytes);
    return result;
}

} // namespace quillet
