#include "platform/files/temporaryfile.h"

#include <QRandomGenerator>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quillet {

namespace {

// The start of the name of every temporary file made for `targetName`: hidden, and short enough
// that the whole name stays within the 255 bytes a file name may have.
QByteArray temporaryStem(const QByteArray& targetName)
{
    return '.' + targetName.left(200) + '.';
}

bool sameFile(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

} // namespace

bool TemporaryFile::create(const QByteArray& folder, const QByteArray& targetName,
    const char* suffix, mode_t mode, Naming naming)
{
    m_stem = folder + '/' + temporaryStem(targetName);
    m_suffix = suffix;
    if (naming == Naming::UnnamedWhereAllowed) {
        const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
        if (fd >= 0 && ::fstat(fd, &m_status) == 0) {
            m_fd = fd;
            return true;
        }
        if (fd >= 0)
            ::close(fd);
        // Not every file system has unnamed files; a named one also tells why none can be made.
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = nextName();
        const int fd = ::open(candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno != EEXIST)
                return false;
            continue;
        }
        if (::fstat(fd, &m_status) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(candidate.constData());
            errno = error;
            return false;
        }
        m_fd = fd;
        m_path = candidate;
        return true;
    }
    errno = EEXIST;
    return false;
}

bool TemporaryFile::giveName()
{
    if (!m_path.isEmpty())
        return true;
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = nextName();
        bool linked = ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, candidate.constData(),
                          AT_SYMLINK_FOLLOW)
            == 0;
        // Without /proc, only a process allowed to search any folder may link a descriptor.
        if (!linked && errno == ENOENT)
            linked = ::linkat(m_fd, "", AT_FDCWD, candidate.constData(), AT_EMPTY_PATH) == 0;
        if (linked) {
            m_path = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    errno = EEXIST;
    return false;
}

bool TemporaryFile::close()
{
    if (m_fd < 0)
        return true;
    const int result = ::close(m_fd);
    m_fd = -1;
    return result == 0;
}

void TemporaryFile::discard()
{
    close();
    if (m_path.isEmpty())
        return;
    struct stat named;
    if (::lstat(m_path.constData(), &named) == 0 && sameFile(named, m_status))
        ::unlink(m_path.constData());
    m_path.clear();
}

QByteArray TemporaryFile::nextName() const
{
    return m_stem + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + m_suffix;
}

} // namespace quillet
