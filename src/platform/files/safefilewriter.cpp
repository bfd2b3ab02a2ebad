#include "platform/files/safefilewriter.h"

#include "platform/files/fileattributes.h"
#include "platform/files/filenames.h"
#include "platform/files/rewritenotes.h"
#include "platform/files/savesection.h"
#include "platform/files/temporaryfile.h"
#include "platform/files/writeerrors.h"

#include <QScopeGuard>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillet {

namespace {

// Links are followed at most this many times, as the kernel does for a path.
constexpr int maximumLinkHops = 40;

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
    if (::stat(nativeFolderOf(link).constData(), &folder) != 0)
        return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return shared && linkStatus.st_uid != ::geteuid() && linkStatus.st_uid != folder.st_uid;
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
                           .arg(shownPath(path), userName(status.st_uid),
                               shownPath(nativeFolderOf(path)));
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
        path = next.startsWith('/') ? next : nativeFolderOf(path) + '/' + next;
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
        SaveSection::advance();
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

// Takes the content into an open file from its start. Small blocks (a document of many pieces
// gives many) are gathered into larger writes; a large one goes straight through.
class FileSink final : public ContentSink
{
public:
    explicit FileSink(int fd)
        : m_fd(fd)
    { }

    bool write(QByteArrayView block) override
    {
        if (m_stopped)
            return false;
        if (m_buffer.size() + block.size() > GatheredBytes && !flush())
            return false;
        if (block.size() >= GatheredBytes)
            return put(block);
        if (m_buffer.capacity() < GatheredBytes)
            m_buffer.reserve(GatheredBytes);
        m_buffer.append(block);
        return true;
    }

    bool fail(QString reason) override
    {
        m_reason = std::move(reason);
        m_stopped = true;
        return false;
    }

    // Writes what is gathered; false when the content did not all reach the file.
    bool finish() { return !m_stopped && flush(); }

    qint64 written() const { return m_offset; }

    // Why the content stopped, a sentence for the user about `file`.
    QString failure(const QByteArray& file, const QByteArray& folder) const
    {
        if (!m_reason.isEmpty())
            return m_reason;
        return describeWriteError(m_stopped && m_error != 0 ? m_error : EIO, file, folder);
    }

private:
    static constexpr qsizetype GatheredBytes = 1024 * 1024;
    static constexpr off_t WritebackBytes = 32 * 1024 * 1024;

    bool flush()
    {
        const bool done = put(m_buffer);
        m_buffer.resize(0);
        return done;
    }

    bool put(QByteArrayView bytes)
    {
        if (!writeAll(m_fd, bytes, m_offset)) {
            m_error = errno;
            m_stopped = true;
            return false;
        }
        m_offset += bytes.size();
        // The disk starts on what is written while the rest is produced, so the sync that ends
        // the write waits for the last part only. A hint: where it fails the sync does it all.
        if (m_offset - m_flushedTo >= WritebackBytes) {
            ::sync_file_range(m_fd, m_flushedTo, m_offset - m_flushedTo, SYNC_FILE_RANGE_WRITE);
            m_flushedTo = m_offset;
        }
        return true;
    }

    int m_fd;
    off_t m_offset = 0;
    off_t m_flushedTo = 0;
    QByteArray m_buffer;
    bool m_stopped = false;
    int m_error = 0;
    QString m_reason;
};

// Produces the content over the open file from its start and cuts the file to its length; on a
// failure `why` tells the user what went wrong.
bool overwrite(int fd, const StreamedContent& content, const QByteArray& file,
    const QByteArray& folder, QString* why)
{
    FileSink sink(fd);
    if (!content.produce(sink) || !sink.finish()) {
        *why = sink.failure(file, folder);
        return false;
    }
    if (::ftruncate(fd, sink.written()) != 0 || ::fsync(fd) != 0) {
        *why = describeWriteError(errno, file, folder);
        return false;
    }
    return true;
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
// The new content is produced straight into the file, or copied from `staged`, a file that holds
// it whole already.
WriteResult rewriteInPlace(const QByteArray& file, const QByteArray& folder, const QByteArray& name,
    const StreamedContent& content, int staged, WriteKind kind)
{
    const int fd = ::open(
        file.constData(), O_RDWR | O_CLOEXEC | (kind == WriteKind::Document ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return failure(describeFileError(errno, file));
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });

    qint64 size = content.size;
    if (staged >= 0) {
        struct stat status;
        if (::fstat(staged, &status) != 0)
            return failure(describeWriteError(errno, file, folder));
        size = status.st_size;
    }

    TemporaryFile backup;
    if (!backup.create(folder, name, ".old", 0600, TemporaryFile::Naming::Named))
        return failure(describeWriteError(errno, file, folder));
    // The next start learns where the old text is should the program be killed before the file
    // is whole again, and that a copy killed part way is no more than a part.
    RewriteNote note(file, backup.path());
    if (!copyOver(fd, backup.fd()))
        return failure(describeWriteError(errno, file, folder));
    // File systems that cannot reserve room go on and rely on the copy.
    if (size > 0 && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP
        && errno != ENOSYS)
        return failure(describeWriteError(errno, file, folder));

    // From here the file is half old, half new until the rewrite ends; a program that must end
    // meanwhile puts the old text back first.
    note.rewriting();
    SaveSection::beginRewrite(fd, backup.fd());
    const auto rewriteEnded = qScopeGuard([] { SaveSection::endRewrite(); });
    QString why;
    bool rewritten = false;
    if (staged >= 0) {
        rewritten = copyOver(staged, fd);
        if (!rewritten)
            why = describeWriteError(errno, file, folder);
    } else {
        rewritten = overwrite(fd, content, file, folder, &why);
    }
    if (rewritten) {
        // Before the note goes, so that no copy is left that no note points to.
        backup.discard();
        return { true, {} };
    }
    if (copyOver(backup.fd(), fd)) {
        backup.discard();
        return failure(why);
    }
    const QByteArray kept = backup.path();
    backup.release();
    return failure(why
        + QStringLiteral(" The file may now be incomplete; its previous content is kept in %1.")
              .arg(shownPath(kept)));
}

// The in-place rewrite for content that may read the very file it overwrites: the content is
// produced whole into a file beside it first, and copied over from there.
WriteResult rewriteInPlace(const QByteArray& file, const QByteArray& folder, const QByteArray& name,
    const StreamedContent& content, WriteKind kind)
{
    if (!content.readsFileOnDemand)
        return rewriteInPlace(file, folder, name, content, -1, kind);
    TemporaryFile staged;
    if (!staged.create(folder, name, ".tmp", 0600, TemporaryFile::Naming::UnnamedWhereAllowed))
        return failure(describeWriteError(errno, file, folder));
    FileSink sink(staged.fd());
    if (!content.produce(sink) || !sink.finish())
        return failure(sink.failure(file, folder));
    return rewriteInPlace(file, folder, name, content, staged.fd(), kind);
}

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
                       .arg(shownPath(given));
        return {};
    }
    // Root's file is one every user trusts; whether this user may write it is the system's say.
    if (status.st_uid != ::geteuid() && status.st_uid != 0) {
        *refusal = QStringLiteral("%1 belongs to another user (%2), so it was left unchanged.")
                       .arg(shownPath(given), userName(status.st_uid));
        return {};
    }
    return given;
}

} // namespace

WriteResult writeFileSafely(const QString& path, QByteArrayView bytes, WriteKind kind)
{
    const StreamedContent content { [bytes](ContentSink& sink) { return sink.write(bytes); },
        bytes.size(), false };
    return writeFileStreamed(path, content, kind);
}

WriteResult writeFileStreamed(const QString& path, const StreamedContent& content, WriteKind kind)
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
        return failure(describeWriteError(errno, given, nativeFolderOf(given)));
    const QByteArray folder = nativeFolderOf(file);
    const QByteArray name = nativeNameOf(file);
    if (name.isEmpty() || name == "." || name == "..")
        return failure(describeWriteError(EISDIR, file, folder));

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
        return failure(describeWriteError(errno, file, folder));
    if (exists && S_ISDIR(target.st_mode))
        return failure(describeWriteError(EISDIR, file, folder));
    if (exists && !S_ISREG(target.st_mode))
        return failure(QStringLiteral("%1 is not an ordinary file, so it was not replaced.")
                           .arg(shownPath(file)));

    // Attributes that forbid the change are found before anything is made: in an append-only
    // folder a temporary file could be made but never removed again.
    if (const QString marked = markingRefusal(file, folder); !marked.isEmpty())
        return failure(marked);

    // The folder may allow replacing a file that its own mode keeps from being written; a
    // read-only file stays as it is.
    if (exists && ::faccessat(AT_FDCWD, file.constData(), W_OK, AT_EACCESS) != 0) {
        return failure(describeFileError(errno, file));
    }

    // Hard links share the text of a document; the program's own files are never shared, and a
    // link to one made by someone else must not be written through.
    if (exists && target.st_nlink > 1 && kind == WriteKind::Document)
        return rewriteInPlace(file, folder, name, content, kind);

    // A new file gets 0666 less the umask (and any default ACL) from the kernel itself; the copy
    // of an existing file stays private until it has the original's mode.
    const bool isPrivate = kind == WriteKind::PrivateFile;
    TemporaryFile temporary;
    if (!temporary.create(folder, name, ".tmp", exists || isPrivate ? 0600 : 0666,
            TemporaryFile::Naming::UnnamedWhereAllowed))
        return failure(describeWriteError(errno, file, folder));

    FileSink sink(temporary.fd());
    if (!content.produce(sink) || !sink.finish())
        return failure(sink.failure(file, folder));
    if (::fsync(temporary.fd()) != 0)
        return failure(describeWriteError(errno, file, folder));
    struct stat written;
    if (::fstat(temporary.fd(), &written) != 0)
        return failure(describeWriteError(errno, file, folder));
    if (written.st_size != sink.written())
        return failure(QStringLiteral("Only part of %1 could be written, so the file was left "
                                      "unchanged.")
                           .arg(shownPath(file)));

    // Where the file must be rewritten in place after all, content that reads the file on demand
    // is copied from the temporary file, where it is whole by then; other content is
    // produced again, once the temporary file has given its room back.
    const auto rewriteInstead = [&](int whole) {
        if (content.readsFileOnDemand)
            return rewriteInPlace(file, folder, name, content, whole, kind);
        temporary.discard();
        return rewriteInPlace(file, folder, name, content, -1, kind);
    };
    if (exists && !isPrivate) {
        // Owner before mode: changing the owner clears the set-user-ID and set-group-ID bits. A
        // user who may write the file but not give a new one its owner or group (a shared file
        // of the user's group) keeps both by writing the file itself.
        if (!keepOwnership(temporary.fd(), target))
            return rewriteInstead(temporary.fd());
        if (::fchmod(temporary.fd(), target.st_mode & 07777) != 0)
            return failure(describeWriteError(errno, file, folder));
        // An attribute that a new file may not have (a security label the user may not set)
        // stays with the original inode, which is then rewritten in place instead.
        if (!carryAttributes(file, temporary.fd()))
            return rewriteInstead(temporary.fd());
    }
    if (!temporary.giveName())
        return failure(describeWriteError(errno, file, folder));
    // Kept open past the close that reports the file system's last word, for an in-place
    // rewrite to copy from.
    const int whole = content.readsFileOnDemand ? ::fcntl(temporary.fd(), F_DUPFD_CLOEXEC, 0) : -1;
    if (content.readsFileOnDemand && whole < 0)
        return failure(describeWriteError(errno, file, folder));
    const auto closeWhole = qScopeGuard([whole] {
        if (whole >= 0)
            ::close(whole);
    });
    if (!temporary.close())
        return failure(describeWriteError(errno, file, folder));
    if (::rename(temporary.path().constData(), file.constData()) != 0) {
        // A file mounted onto another (as containers get theirs) cannot be replaced, only
        // written; the whole new text has reached the disk beside it by now.
        if (exists && (errno == EBUSY || errno == EXDEV))
            return rewriteInstead(whole);
        return failure(describeWriteError(errno, file, folder));
    }
    temporary.release();

    if (!syncFolder(folder))
        return failure(QStringLiteral("%1 was written, but the disk reported an error while "
                                      "finishing: %2.")
                           .arg(shownPath(file), qt_error_string(errno)));
    return { true, {} };
}

} // namespace quillet
