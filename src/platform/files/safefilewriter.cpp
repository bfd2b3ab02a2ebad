#include "platform/files/safefilewriter.h"

#include "platform/files/filenames.h"

#include <QFileInfo>
#include <QList>
#include <QRandomGenerator>
#include <QScopeGuard>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace quillet {

namespace {

// Links are followed at most this many times, as the kernel does for a path.
constexpr int maximumLinkHops = 40;

QString shown(const QByteArray& nativePath)
{
    return QFileInfo(fileNameFromNative(nativePath)).absoluteFilePath();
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

bool folderExists(const QByteArray& folder)
{
    struct stat status;
    return ::stat(folder.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

enum class Marking { None, Immutable, AppendOnly };

// The attributes (chattr +i, +a) that keep a file or folder from being changed whatever its
// permissions say.
Marking markingOf(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Marking::None;
    int flags = 0;
    const bool known = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    if (known && (flags & FS_IMMUTABLE_FL))
        return Marking::Immutable;
    if (known && (flags & FS_APPEND_FL))
        return Marking::AppendOnly;
    return Marking::None;
}

// Why the file cannot be changed where its own attributes are the cause; empty otherwise.
QString fileMarking(const QByteArray& file)
{
    switch (markingOf(file)) {
    case Marking::Immutable:
        return QStringLiteral("%1 is marked immutable: it cannot be changed, so it was left "
                              "unchanged.")
            .arg(shown(file));
    case Marking::AppendOnly:
        return QStringLiteral("%1 is marked append-only: it can only be added to, not rewritten, "
                              "so it was left unchanged.")
            .arg(shown(file));
    case Marking::None:
        break;
    }
    return {};
}

// The same for the file or, failing that, its folder's attributes.
QString marking(const QByteArray& file, const QByteArray& folder)
{
    if (QString own = fileMarking(file); !own.isEmpty())
        return own;
    switch (markingOf(folder)) {
    case Marking::Immutable:
        return QStringLiteral("The folder %1 is marked immutable: no file in it can be added, "
                              "renamed or removed, so %2 was left unchanged.")
            .arg(shown(folder), shown(file));
    case Marking::AppendOnly:
        return QStringLiteral("The folder %1 is marked append-only: no file in it can be renamed "
                              "or removed, so %2 was left unchanged.")
            .arg(shown(folder), shown(file));
    case Marking::None:
        break;
    }
    return {};
}

// What went wrong creating, writing or renaming a file in `folder`, for a person to read.
QString describe(int error, const QByteArray& file, const QByteArray& folder)
{
    if (error == EPERM) {
        if (const QString marked = marking(file, folder); !marked.isEmpty())
            return marked;
    }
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
        // Some file systems (/proc, say) answer this for a folder that exists but takes no files.
        if (folderExists(folder))
            return QStringLiteral("The folder %1 does not allow new files, so %2 could not be "
                                  "written.")
                .arg(shown(folder), shown(file));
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
    if (error == EPERM) {
        if (const QString marked = fileMarking(file); !marked.isEmpty())
            return marked;
    }
    if (error == EACCES || error == EPERM)
        return QStringLiteral("Permission denied: cannot write %1.").arg(shown(file));
    return describe(error, file, folderOf(file));
}

WriteResult failure(QString error)
{
    return { false, std::move(error) };
}

// A link that the kernel itself would not follow for this user: one in a folder that everyone may
// write but only owners may rename in (/tmp), made by someone who is neither this user nor the
// folder's owner. Such a link could be put in place of a file the user opened, to have a save
// write wherever its maker wants.
bool isPlantedLink(const QByteArray& link, const struct stat& linkStatus)
{
    struct stat folder;
    if (::stat(folderOf(link).constData(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return shared && linkStatus.st_uid != ::geteuid() && linkStatus.st_uid != folder.st_uid;
}

QString userName(uid_t user)
{
    const passwd* entry = ::getpwuid(user);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(user);
}

// The final target of `path` after following every symbolic link, which may not exist yet.
// Returns an empty array and sets errno when the chain cannot be followed, and `refusal` as well
// when a link may not be followed.
QByteArray resolveLinks(QByteArray path, QString* refusal)
{
    for (int hop = 0; hop < maximumLinkHops; ++hop) {
        struct stat status;
        if (::lstat(path.constData(), &status) != 0)
            return errno == ENOENT ? path : QByteArray();
        if (!S_ISLNK(status.st_mode))
            return path;
        if (isPlantedLink(path, status)) {
            *refusal = QStringLiteral("%1 is a symbolic link that another user (%2) made in the "
                                      "shared folder %3, so it was not followed and nothing was "
                                      "written.")
                           .arg(shown(path), userName(status.st_uid), shown(folderOf(path)));
            errno = EPERM;
            return {};
        }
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

bool sameFile(const struct stat& one, const struct stat& other)
{
    return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// A new file beside the target that nothing else uses. Where the file system allows it, the file
// has no name until it is whole, so a save that dies part way leaves nothing behind. Otherwise it
// gets a hidden name of its own, which this process removes again unless the file was put into
// place or kept on purpose: a file is only ever removed by the save that made it.
class TemporaryFile
{
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() { discard(); }

    // `suffix` tells what a named file is for: ".tmp" for the new text on its way to replace the
    // target, ".old" for a copy of the old text that the user may need should the save not end.
    bool create(const QByteArray& folder, const QByteArray& targetName, const char* suffix,
        mode_t mode, bool unnamed)
    {
        m_stem = folder + '/' + temporaryStem(targetName);
        m_suffix = suffix;
        if (unnamed) {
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
            const int fd
                = ::open(candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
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

    int fd() const { return m_fd; }
    const QByteArray& path() const { return m_path; }

    // Gives an unnamed file its hidden name beside the target, the step before the rename. The
    // file is whole by now, so a save that dies between the two leaves the complete new text.
    bool giveName()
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

    bool close()
    {
        if (m_fd < 0)
            return true;
        const int result = ::close(m_fd);
        m_fd = -1;
        return result == 0;
    }

    // Closes the file and removes its name, but only while the name still leads to this file.
    void discard()
    {
        close();
        if (m_path.isEmpty())
            return;
        struct stat named;
        if (::lstat(m_path.constData(), &named) == 0 && sameFile(named, m_status))
            ::unlink(m_path.constData());
        m_path.clear();
    }

    // Keeps the file: after a successful rename its name belongs to the target, and a copy the
    // user may still need stays.
    void release() { m_path.clear(); }

private:
    QByteArray nextName() const
    {
        return m_stem + QByteArray::number(QRandomGenerator::global()->generate64(), 36) + m_suffix;
    }

    QByteArray m_stem;
    const char* m_suffix = "";
    QByteArray m_path;
    struct stat m_status
    {
    };
    int m_fd = -1;
};

// The names in a list of extended attributes: each ends with a zero byte.
QList<QByteArray> attributeNames(const QByteArray& list)
{
    QList<QByteArray> names = list.split('\0');
    names.removeAll(QByteArray());
    return names;
}

// The names of the extended attributes that the file (or, with a path, the file it names) has;
// nothing when the file system keeps none.
std::optional<QByteArray> attributeList(int fd, const QByteArray& path = {})
{
    for (;;) {
        const ssize_t size = path.isEmpty() ? ::flistxattr(fd, nullptr, 0)
                                            : ::listxattr(path.constData(), nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP ? std::optional(QByteArray()) : std::nullopt;
        QByteArray list(size, Qt::Uninitialized);
        const ssize_t read = path.isEmpty()
            ? ::flistxattr(fd, list.data(), list.size())
            : ::listxattr(path.constData(), list.data(), list.size());
        if (read >= 0) {
            list.truncate(read);
            return list;
        }
        if (errno != ERANGE) // ERANGE: the list grew in between
            return std::nullopt;
    }
}

std::optional<QByteArray> attributeValue(const QByteArray& path, const QByteArray& name)
{
    for (;;) {
        const ssize_t size = ::getxattr(path.constData(), name.constData(), nullptr, 0);
        if (size < 0)
            return std::nullopt;
        QByteArray value(size, Qt::Uninitialized);
        const ssize_t read = ::getxattr(path.constData(), name.constData(), value.data(), size);
        if (read >= 0) {
            value.truncate(read);
            return value;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
}

// Gives the new file every extended attribute of the file it replaces, which includes its access
// list and its security label, and none that the original lacks (a folder's default access list,
// say). False, with errno set, when one cannot be carried over.
bool carryAttributes(const QByteArray& original, int fd)
{
    const std::optional<QByteArray> wanted = attributeList(-1, original);
    if (!wanted)
        return false;
    const QList<QByteArray> names = attributeNames(*wanted);
    if (const std::optional<QByteArray> present = attributeList(fd)) {
        for (const QByteArray& name : attributeNames(*present)) {
            // An attribute the file system gives every file (a label) may refuse to go; a copy
            // with something extra loses nothing.
            if (!names.contains(name))
                ::fremovexattr(fd, name.constData());
        }
    }
    for (const QByteArray& name : names) {
        const std::optional<QByteArray> value = attributeValue(original, name);
        if (!value) {
            if (errno == ENODATA) // removed in the meantime
                continue;
            return false;
        }
        if (::fsetxattr(fd, name.constData(), value->constData(), value->size(), 0) != 0)
            return false;
    }
    return true;
}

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

// Gives the temporary file the target's owner and group; false when this user may not.
bool keepOwnership(int fd, const struct stat& target)
{
    struct stat temporary;
    if (::fstat(fd, &temporary) != 0)
        return false;
    const bool otherOwner = temporary.st_uid != target.st_uid;
    const bool otherGroup = temporary.st_gid != target.st_gid;
    if (!otherOwner && !otherGroup)
        return true;
    return ::fchown(fd, otherOwner ? target.st_uid : static_cast<uid_t>(-1),
               otherGroup ? target.st_gid : static_cast<gid_t>(-1))
        == 0;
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
WriteResult rewriteInPlace(const QByteArray& file, const QByteArray& folder, const QByteArray& name,
    QByteArrayView bytes, WriteKind kind)
{
    const int fd = ::open(
        file.constData(), O_RDWR | O_CLOEXEC | (kind == WriteKind::Document ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return failure(describeFileError(errno, file));
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });

    TemporaryFile backup;
    if (!backup.create(folder, name, ".old", 0600, false))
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

// The file the program's own data goes to: the name itself, which must not be a link, and whose
// file, where there is one, must be this user's or root's. Empty, with `refusal` set, when it may
// not be.
QByteArray ownFileAt(const QByteArray& given, QString* refusal)
{
    struct stat status;
    if (::lstat(given.constData(), &status) != 0)
        return errno == ENOENT ? given : QByteArray();
    if (S_ISLNK(status.st_mode)) {
        *refusal = QStringLiteral("%1 is a symbolic link, so nothing was written through it.")
                       .arg(shown(given));
        return {};
    }
    // Root's file is one every user trusts; whether this user may write it is the system's say.
    if (status.st_uid != ::geteuid() && status.st_uid != 0) {
        *refusal = QStringLiteral("%1 belongs to another user (%2), so it was left unchanged.")
                       .arg(shown(given), userName(status.st_uid));
        return {};
    }
    return given;
}

WriteResult writeFileSafely(const QString& path, QByteArrayView bytes, WriteKind kind)
{
    if (path.isEmpty())
        return failure(QStringLiteral("No file name was given."));

    const QByteArray given = nativeFileName(path);
    QString refusal;
    QByteArray file = given;
    if (kind == WriteKind::Document)
        file = resolveLinks(given, &refusal);
    else if (kind == WriteKind::OwnFile)
        file = ownFileAt(given, &refusal);
    if (!refusal.isEmpty())
        return failure(refusal);
    if (file.isEmpty())
        return failure(describe(errno, given, folderOf(given)));
    const QByteArray folder = folderOf(file);
    const QByteArray name = nameOf(file);
    if (name.isEmpty() || name == "." || name == "..")
        return failure(describe(EISDIR, file, folder));

    struct stat target;
    bool exists = (kind == WriteKind::Document ? ::stat(file.constData(), &target)
                                               : ::lstat(file.constData(), &target))
        == 0;
    // A private file's name in the user's own folder holds nothing the user made this way, or is
    // a leftover: it is replaced whole, and never written through.
    if (exists && kind == WriteKind::PrivateFile
        && (S_ISLNK(target.st_mode) || target.st_uid != ::geteuid()))
        exists = false;
    else if (!exists && errno != ENOENT)
        return failure(describe(errno, file, folder));
    if (exists && S_ISDIR(target.st_mode))
        return failure(describe(EISDIR, file, folder));
    if (exists && !S_ISREG(target.st_mode))
        return failure(
            QStringLiteral("%1 is not an ordinary file, so it was not replaced.").arg(shown(file)));

    // Attributes that forbid the change are found before anything is made: in an append-only
    // folder a temporary file could be made but never removed again.
    if (const QString marked = marking(file, folder); !marked.isEmpty())
        return failure(marked);

    // The folder may allow replacing a file that its own mode keeps from being written; a
    // read-only file stays as it is.
    if (exists && ::faccessat(AT_FDCWD, file.constData(), W_OK, AT_EACCESS) != 0) {
        return failure(describeFileError(errno, file));
    }

    // Hard links share the text of a document; the program's own files are never shared, and a
    // link to one made by someone else must not be written through.
    if (exists && target.st_nlink > 1 && kind == WriteKind::Document)
        return rewriteInPlace(file, folder, name, bytes, kind);

    // A new file gets 0666 less the umask (and any default ACL) from the kernel itself; the copy
    // of an existing file stays private until it has the original's mode.
    const bool isPrivate = kind == WriteKind::PrivateFile;
    TemporaryFile temporary;
    if (!temporary.create(folder, name, ".tmp", exists || isPrivate ? 0600 : 0666, true))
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

    if (exists && !isPrivate) {
        // Owner before mode: changing the owner clears the set-user-ID and set-group-ID bits. A
        // user who may write the file but not give a new one its owner or group (a shared file
        // of the user's group) keeps both by writing the file itself.
        if (!keepOwnership(temporary.fd(), target)) {
            temporary.discard();
            return rewriteInPlace(file, folder, name, bytes, kind);
        }
        if (::fchmod(temporary.fd(), target.st_mode & 07777) != 0)
            return failure(describe(errno, file, folder));
        // An attribute that a new file may not have (a security label the user may not set)
        // stays with the original inode, which is then rewritten in place instead.
        if (!carryAttributes(file, temporary.fd())) {
            temporary.discard();
            return rewriteInPlace(file, folder, name, bytes, kind);
        }
    }
    if (!temporary.giveName())
        return failure(describe(errno, file, folder));
    if (!temporary.close())
        return failure(describe(errno, file, folder));
    if (::rename(temporary.path().constData(), file.constData()) != 0) {
        // A file mounted onto another (as containers get theirs) cannot be replaced, only
        // written; the whole new text has reached the disk beside it by now.
        if (exists && (errno == EBUSY || errno == EXDEV)) {
            temporary.discard();
            return rewriteInPlace(file, folder, name, bytes, kind);
        }
        return failure(describe(errno, file, folder));
    }
    temporary.release();

    if (!syncFolder(folder))
        return failure(QStringLiteral("%1 was written, but the disk reported an error while "
                                      "finishing: %2.")
                           .arg(shown(file), qt_error_string(errno)));
    return { true, {} };
}

} // namespace quillet
