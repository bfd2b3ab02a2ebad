#include "safefilewriter.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

namespace {

// Links are followed at most this many times, as the kernel does for a path.
constexpr int maximumLinkHops = 40;

QString shown(const QByteArray& nativePath)
{
    return QFileInfo(QFile::decodeName(nativePath)).absoluteFilePath();
}

QByteArray folderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray nameOf(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// What went wrong creating, writing or renaming a file in `folder`, for a person to read.
QString describe(int error, const QByteArray& file, const QByteArray& folder)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("The disk is full: %1 could not be written.").arg(shown(file));
    case EDQUOT:
        return QStringLiteral("The disk quota is used up: %1 could not be written.")
            .arg(shown(file));
    case EACCES:
    case EPERM:
        return QStringLiteral("Permission denied: cannot write in the folder %1.")
            .arg(shown(folder));
    case EROFS:
        return QStringLiteral("The folder %1 is on a read-only disk: %2 could not be written.")
            .arg(shown(folder), shown(file));
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("The folder %1 does not exist.").arg(shown(folder));
    case EISDIR:
        return QStringLiteral("%1 is a folder, not a file.").arg(shown(file));
    case ENAMETOOLONG:
        return QStringLiteral("The name %1 is too long.").arg(shown(file));
    case ELOOP:
        return QStringLiteral("%1 is a symbolic link that leads round in a circle.")
            .arg(shown(file));
    case EIO:
        return QStringLiteral("The disk reported an error: %1 could not be written.")
            .arg(shown(file));
    default:
        return QStringLiteral("%1 could not be written: %2.")
            .arg(shown(file), qt_error_string(error));
    }
}

// As describe(), for opening the file itself rather than making a new one in its folder.
QString describeFileError(int error, const QByteArray& file)
{
    if (error == EACCES || error == EPERM)
        return QStringLiteral("Permission denied: cannot write %1.").arg(shown(file));
    return describe(error, file, folderOf(file));
}

WriteResult failure(QString error)
{
    return { false, std::move(error) };
}

// The final target of `path` after following every symbolic link, which may not exist yet.
// Returns an empty array and sets errno when the chain cannot be followed.
QByteArray resolveLinks(QByteArray path)
{
    for (int hop = 0; hop < maximumLinkHops; ++hop) {
        struct stat status;
        if (::lstat(path.constData(), &status) != 0)
            return errno == ENOENT ? path : QByteArray();
        if (!S_ISLNK(status.st_mode))
            return path;
        char link[PATH_MAX];
        const ssize_t length = ::readlink(path.constData(), link, sizeof link);
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) == sizeof link) {
            errno = ENAMETOOLONG;
            return {};
        }
        const QByteArray next(link, length);
        path = next.startsWith('/') ? next : folderOf(path) + '/' + next;
    }
    errno = ELOOP;
    return {};
}

// Writes all of `bytes` into the open file at `offset`, however many calls that takes.
bool writeAll(int fd, QByteArrayView bytes, off_t offset = 0)
{
    const char* data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::pwrite(fd, data, static_cast<std::size_t>(left), offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        left -= written;
        offset += written;
    }
    return true;
}

// The start of the name of every temporary file made for `targetName`: hidden, and short enough
// that the whole name stays within the 255 bytes a file name may have.
QByteArray temporaryStem(const QByteArray& targetName)
{
    return '.' + targetName.left(200) + '.';
}

bool namesFile(const QByteArray& path, int fd)
{
    struct stat named;
    struct stat opened;
    return ::lstat(path.constData(), &named) == 0 && ::fstat(fd, &opened) == 0
        && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// Removes the temporary files of earlier saves of `targetName` whose program died before it could
// remove them. A file still locked belongs to a save in progress and stays, and so do copies of an
// old text, which are the user's to keep.
void removeAbandonedTemporaries(const QByteArray& folder, const QByteArray& targetName)
{
    DIR* listing = ::opendir(folder.constData());
    if (listing == nullptr)
        return;
    const auto closeListing = qScopeGuard([listing] { ::closedir(listing); });
    const QByteArray stem = temporaryStem(targetName);
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArrayView name(entry->d_name);
        if (!name.startsWith(stem) || !name.endsWith(".tmp"))
            continue;
        const QByteArrayView middle = name.sliced(stem.size(), name.size() - stem.size() - 4);
        const bool madeHere = !middle.isEmpty() && middle.size() <= 13
            && std::all_of(middle.begin(), middle.end(),
                [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
        if (!madeHere)
            continue;
        const QByteArray path = folder + '/' + name.toByteArray();
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat status;
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)
            && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && namesFile(path, fd))
            ::unlink(path.constData());
        ::close(fd);
    }
}

// A new file beside the target that nothing else uses; removed again unless it was renamed.
class TemporaryFile
{
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile()
    {
        close();
        if (!m_path.isEmpty())
            ::unlink(m_path.constData());
    }

    // `suffix` tells what the file is for: ".tmp" for the new text on its way to replace the
    // target, ".old" for a copy of the old text that the user may need should the save not end.
    bool create(
        const QByteArray& folder, const QByteArray& targetName, const char* suffix, mode_t mode)
    {
        const QByteArray stem = folder + '/' + temporaryStem(targetName);
        for (int attempt = 0; attempt < 100; ++attempt) {
            const QByteArray candidate
                = stem + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + suffix;
            const int fd
                = ::open(candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd < 0) {
                if (errno != EEXIST)
                    return false;
                continue;
            }
            // The lock says the file is in use for as long as this process lives; a later save
            // clears the files whose lock died with their program. Another save may have cleared
            // this one before it was locked, so it counts only if the name still leads to it.
            // A file system without locks keeps its temporary files from being cleared instead.
            const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
            if (taken && namesFile(candidate, fd)) {
                m_fd = fd;
                m_path = candidate;
                return true;
            }
            ::close(fd);
        }
        errno = EEXIST;
        return false;
    }

    int fd() const { return m_fd; }
    const QByteArray& path() const { return m_path; }

    bool close()
    {
        if (m_fd < 0)
            return true;
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0;
    }

    // Keeps the file: after a successful rename its name belongs to the target, and a copy the
    // user may still need stays.
    void release() { m_path.clear(); }

private:
    QByteArray m_path;
    int m_fd = -1;
};

bool syncFolder(const QByteArray& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Some file systems cannot sync a folder at all; their renames are as safe as they get.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

// Gives the temporary file the target's owner and group, or says why it may not.
WriteResult keepOwnership(int fd, const struct stat& target, const QByteArray& file)
{
    struct stat temporary;
    if (::fstat(fd, &temporary) != 0)
        return failure(describe(errno, file, folderOf(file)));
    const bool otherOwner = temporary.st_uid != target.st_uid;
    const bool otherGroup = temporary.st_gid != target.st_gid;
    if (!otherOwner && !otherGroup)
        return { true, {} };
    if (::fchown(fd, otherOwner ? target.st_uid : static_cast<uid_t>(-1),
            otherGroup ? target.st_gid : static_cast<gid_t>(-1))
        == 0)
        return { true, {} };
    if (otherOwner)
        return failure(QStringLiteral("%1 belongs to another user. Saving it would make you its "
                                      "owner, so it was left unchanged.")
                           .arg(shown(file)));
    return failure(QStringLiteral("%1 belongs to a group you are not a member of. Saving it "
                                  "would change its group, so it was left unchanged.")
                       .arg(shown(file)));
}

// Writes `bytes` over the open file from its start and cuts it to their length.
bool overwrite(int fd, QByteArrayView bytes)
{
    return writeAll(fd, bytes) && ::ftruncate(fd, bytes.size()) == 0 && ::fsync(fd) == 0;
}

// Copies the whole content of `from` over `to`, which is cut to the same length.
bool copyOver(int from, int to)
{
    // Piece by piece: the file may be large, and the new text is already in memory.
    char buffer[65536];
    off_t offset = 0;
    for (;;) {
        const ssize_t count = ::pread(from, buffer, sizeof buffer, offset);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (count == 0)
            break;
        if (!writeAll(to, QByteArrayView(buffer, count), offset))
            return false;
        offset += count;
    }
    return ::ftruncate(to, offset) == 0 && ::fsync(to) == 0;
}

// Rewriting the original inode is the only way to keep every hard link sharing the new text, since
// a rename would leave the other names on the old inode. Unlike a rename it is not atomic, so the
// old content is first copied beside the file, and the room for the new content is reserved before
// the first byte is overwritten. A failure part way puts the old content back; should that fail
// too, or the program die in between, the copy is left for the user.
WriteResult rewriteInPlace(
    const QByteArray& file, const QByteArray& folder, const QByteArray& name, QByteArrayView bytes)
{
    const int fd = ::open(file.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return failure(describeFileError(errno, file));
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });

    TemporaryFile backup;
    if (!backup.create(folder, name, ".old", 0600))
        return failure(describe(errno, file, folder));
    if (!copyOver(fd, backup.fd()))
        return failure(describe(errno, file, folder));
    // File systems that cannot reserve room go on and rely on the copy.
    if (!bytes.isEmpty() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, bytes.size()) != 0
        && errno != EOPNOTSUPP && errno != ENOSYS)
        return failure(describe(errno, file, folder));

    if (overwrite(fd, bytes))
        return { true, {} };
    const int error = errno;
    if (copyOver(backup.fd(), fd))
        return failure(describe(error, file, folder));
    const QByteArray kept = backup.path();
    backup.release();
    return failure(describe(error, file, folder)
        + QStringLiteral(" The file may now be incomplete; its previous content is kept in %1.")
              .arg(shown(kept)));
}

} // namespace

WriteResult writeFileSafely(const QString& path, QByteArrayView bytes)
{
    if (path.isEmpty())
        return failure(QStringLiteral("No file name was given."));

    const QByteArray given = QFile::encodeName(path);
    const QByteArray file = resolveLinks(given);
    if (file.isEmpty())
        return failure(describe(errno, given, folderOf(given)));
    const QByteArray folder = folderOf(file);
    const QByteArray name = nameOf(file);
    if (name.isEmpty() || name == "." || name == "..")
        return failure(describe(EISDIR, file, folder));

    struct stat target;
    const bool exists = ::stat(file.constData(), &target) == 0;
    if (!exists && errno != ENOENT)
        return failure(describe(errno, file, folder));
    if (exists && S_ISDIR(target.st_mode))
        return failure(describe(EISDIR, file, folder));
    if (exists && !S_ISREG(target.st_mode))
        return failure(
            QStringLiteral("%1 is not an ordinary file, so it was not replaced.").arg(shown(file)));

    // The folder may allow replacing a file that its own mode keeps from being written; a
    // read-only file stays as it is.
    if (exists && ::faccessat(AT_FDCWD, file.constData(), W_OK, AT_EACCESS) != 0) {
        return failure(describeFileError(errno, file));
    }

    if (exists && target.st_nlink > 1)
        return rewriteInPlace(file, folder, name, bytes);

    // A new file gets 0666 less the umask (and any default ACL) from the kernel itself; the copy
    // of an existing file stays private until it has the original's mode.
    removeAbandonedTemporaries(folder, name);
    TemporaryFile temporary;
    if (!temporary.create(folder, name, ".tmp", exists ? 0600 : 0666))
        return failure(describe(errno, file, folder));

    if (!writeAll(temporary.fd(), bytes) || ::fsync(temporary.fd()) != 0)
        return failure(describe(errno, file, folder));
    struct stat written;
    if (::fstat(temporary.fd(), &written) != 0)
        return failure(describe(errno, file, folder));
    if (written.st_size != bytes.size())
        return failure(QStringLiteral("Only part of %1 could be written, so the file was left "
                                      "unchanged.")
                           .arg(shown(file)));

    if (exists) {
        // Owner before mode: changing the owner clears the set-user-ID and set-group-ID bits.
        if (const WriteResult owned = keepOwnership(temporary.fd(), target, file); !owned.ok)
            return owned;
        if (::fchmod(temporary.fd(), target.st_mode & 07777) != 0)
            return failure(describe(errno, file, folder));
    }
    if (!temporary.close())
        return failure(describe(errno, file, folder));
    if (::rename(temporary.path().constData(), file.constData()) != 0)
        return failure(describe(errno, file, folder));
    temporary.release();

    if (!syncFolder(folder))
        return failure(QStringLiteral("%1 was written, but the disk reported an error while "
                                      "finishing: %2.")
                           .arg(shown(file), qt_error_string(errno)));
    return { true, {} };
}

} // namespace quillet
