/*
 * Turns a failed write's errno into a sentence that names the file or folder through shownPath.
 * For EPERM it first asks whether an immutable or append-only attribute on the file, and then on
 * the folder, is the cause, reading the flags with FS_IOC_GETFLAGS. Only when neither attribute is
 * set does it fall back to the generic permission sentence. describeFileError puts the file itself
 * first and hands every other case to describeWriteError with the file's folder. writingRefused
 * checks beforehand whether the folder, and any existing file that is not a folder, can be
 * written.
 */
#include "platform/files/writeerrors.h"

#include "platform/files/filenames.h"

#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

namespace {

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
    // O_NONBLOCK keeps a FIFO or device from blocking the open. O_NOFOLLOW makes a symbolic link
    // fail to open, so a link reads as unmarked. Any failed open, including a missing file, gives
    // None.
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return Marking::None;
    int flags = 0;
    // Where the ioctl fails, `known` stays false and both tests below fail.
    const bool known = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    // Immutable is tested first, so a file with both flags gets the immutable sentence.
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
            .arg(shownPath(file));
    case Marking::AppendOnly:
        return QStringLiteral("%1 is marked append-only: it can only be added to, not rewritten, "
                              "so it was left unchanged.")
            .arg(shownPath(file));
    case Marking::None:
        break;
    }
    return {};
}

} // namespace

QString shownPath(const QByteArray& nativePath)
{
    return QFileInfo(fileNameFromNative(nativePath)).absoluteFilePath();
}

QString userName(uid_t user)
{
    const passwd* entry = ::getpwuid(user);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(user);
}

QString markingRefusal(const QByteArray& file, const QByteArray& folder)
{
    // The file's own attribute wins over its folder's.
    if (QString own = fileMarking(file); !own.isEmpty())
        return own;
    switch (markingOf(folder)) {
    case Marking::Immutable:
        return QStringLiteral("The folder %1 is marked immutable: no file in it can be added, "
                              "renamed or removed, so %2 was left unchanged.")
            .arg(shownPath(folder), shownPath(file));
    case Marking::AppendOnly:
        return QStringLiteral("The folder %1 is marked append-only: no file in it can be renamed "
                              "or removed, so %2 was left unchanged.")
            .arg(shownPath(folder), shownPath(file));
    case Marking::None:
        break;
    }
    return {};
}

QString describeWriteError(int error, const QByteArray& file, const QByteArray& folder)
{
    // The attribute lookup runs only for EPERM, the error those marks give. An EPERM without a
    // mark falls through to the generic permission sentence below.
    if (error == EPERM) {
        if (const QString marked = markingRefusal(file, folder); !marked.isEmpty())
            return marked;
    }
    switch (error) {
    case ENOSPC:
        return QStringLiteral("The disk is full: %1 could not be written.").arg(shownPath(file));
    case EDQUOT:
        return QStringLiteral("The disk quota is used up: %1 could not be written.")
            .arg(shownPath(file));
    case EACCES:
    case EPERM:
        return QStringLiteral("Permission denied: cannot write in the folder %1.")
            .arg(shownPath(folder));
    case EROFS:
        return QStringLiteral("The folder %1 is on a read-only disk: %2 could not be written.")
            .arg(shownPath(folder), shownPath(file));
    case ENOENT:
    // stat follows links, so a link to a folder counts as an existing folder here.
    case ENOTDIR:
        // Some file systems (/proc, say) answer this for a folder that exists but takes no files.
        if (folderExists(folder))
            return QStringLiteral("The folder %1 does not allow new files, so %2 could not be "
                                  "written.")
                .arg(shownPath(folder), shownPath(file));
        return QStringLiteral("The folder %1 does not exist.").arg(shownPath(folder));
    case EISDIR:
        return QStringLiteral("%1 is a folder, not a file.").arg(shownPath(file));
    case ENAMETOOLONG:
        return QStringLiteral("The name %1 is too long.").arg(shownPath(file));
    case ELOOP:
        return QStringLiteral("%1 is a symbolic link that leads round in a circle.")
            .arg(shownPath(file));
    case EIO:
        return QStringLiteral("The disk reported an error: %1 could not be written.")
            .arg(shownPath(file));
    // Any other error keeps the system's own wording after the file name.
    default:
        return QStringLiteral("%1 could not be written: %2.")
            .arg(shownPath(file), qt_error_string(error));
    }
}

bool writingRefused(const QString& path)
{
    // Only a refusal counts. ENOENT and any other error answer false.
    const auto refused = [](const QByteArray& native, int mode) {
        if (::faccessat(AT_FDCWD, native.constData(), mode, AT_EACCESS) == 0)
            return false;
        // A disk mounted read-only and the immutable and append-only marks refuse as
        // permissions do.
        return errno == EACCES || errno == EPERM || errno == EROFS;
    };
    const QByteArray file = nativeFileName(path);
    // The folder needs search as well as write permission, because a save creates and renames
    // files in it.
    if (refused(nativeFolderOf(file), W_OK | X_OK))
        return true;
    // A folder in the file's place is no file to write, whoever may write in it.
    struct stat status;
    // A file that does not exist yet fails stat, so only the folder check decides.
    return ::stat(file.constData(), &status) == 0 && !S_ISDIR(status.st_mode)
        && refused(file, W_OK);
}

QString describeFileError(int error, const QByteArray& file)
{
    if (error == EPERM) {
        if (const QString marked = fileMarking(file); !marked.isEmpty())
            return marked;
    }
    // EACCES, and an EPERM with no mark on the file, name the file rather than its folder. Every
    // other error takes describeWriteError's sentences.
    if (error == EACCES || error == EPERM)
        return QStringLiteral("Permission denied: cannot write %1.").arg(shownPath(file));
    return describeWriteError(error, file, nativeFolderOf(file));
}

} // namespace quillet
