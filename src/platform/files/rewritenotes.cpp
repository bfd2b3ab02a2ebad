#include "platform/files/rewritenotes.h"

#include "platform/files/filenames.h"
#include "platform/files/ownedfiles.h"
#include "platform/files/processidentity.h"
#include "platform/files/safefilewriter.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quillet {

namespace {

const QString NotePrefix = QStringLiteral("rewrite-");
const QString NoteSuffix = QStringLiteral(".note");

QString& notesFolder()
{
    static QString folder;
    return folder;
}

std::atomic<int> notesWritten { 0 };

// Whether two files hold the same bytes, read a block at a time.
bool sameBytes(const QByteArray& one, const QByteArray& other)
{
    const int a = ::open(one.constData(), O_RDONLY | O_CLOEXEC);
    const int b = ::open(other.constData(), O_RDONLY | O_CLOEXEC);
    bool same = a >= 0 && b >= 0;
    QByteArray left(1 << 20, Qt::Uninitialized);
    QByteArray right(1 << 20, Qt::Uninitialized);
    for (off_t offset = 0; same;) {
        const ssize_t got = ::pread(a, left.data(), std::size_t(left.size()), offset);
        const ssize_t gotToo = ::pread(b, right.data(), std::size_t(right.size()), offset);
        if (got < 0 || got != gotToo
            || std::memcmp(left.constData(), right.constData(), std::size_t(got)) != 0)
            same = false;
        else if (got == 0)
            break;
        offset += got;
    }
    if (a >= 0)
        ::close(a);
    if (b >= 0)
        ::close(b);
    return same;
}

} // namespace

void setRewriteNotesFolder(const QString& folder)
{
    notesFolder() = folder;
}

// A note is the phase, 'c' while the copy is made and 'r' while the file is rewritten, then the
// file's name and the copy's, each ended by a zero byte: names may hold any other byte.
RewriteNote::RewriteNote(const QByteArray& file, const QByteArray& backup)
{
    if (notesFolder().isEmpty() || !makePrivateFolder(notesFolder()).trusted())
        return;
    m_path = QDir(notesFolder())
                 .filePath(NotePrefix + thisProcessIdentity() + u'-'
                     + QString::number(notesWritten.fetch_add(1)) + NoteSuffix);
    // Absolute names: the next start may run in another folder.
    const QByteArray here = nativeFileName(currentFolderName()) + '/';
    m_names = (file.startsWith('/') ? file : here + file) + '\0'
        + (backup.startsWith('/') ? backup : here + backup) + '\0';
    write('c');
}

void RewriteNote::rewriting()
{
    write('r');
}

void RewriteNote::write(char phase)
{
    if (!m_path.isEmpty()
        && !writeFileSafely(m_path, phase + ('\0' + m_names), WriteKind::PrivateFile).ok) {
        QFile::remove(m_path);
        m_path.clear();
    }
}

RewriteNote::~RewriteNote()
{
    if (!m_path.isEmpty())
        QFile::remove(m_path);
}

std::vector<InterruptedRewrite> interruptedRewrites()
{
    std::vector<InterruptedRewrite> rewrites;
    if (notesFolder().isEmpty())
        return rewrites;
    const QDir folder(notesFolder());
    const QStringList notes = folder.entryList(
        { NotePrefix + QStringLiteral("*") + NoteSuffix }, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : notes) {
        // rewrite-<process>-<n>.note: the process is all but the last part.
        const QString middle
            = name.mid(NotePrefix.size(), name.size() - NotePrefix.size() - NoteSuffix.size());
        const QString process = middle.left(middle.lastIndexOf(u'-'));
        if (process == thisProcessIdentity() || isProcessRunning(process))
            continue;
        QFile note(folder.filePath(name));
        if (!note.open(QIODevice::ReadOnly))
            continue;
        QList<QByteArray> parts = note.read(1 << 16).split('\0');
        InterruptedRewrite rewrite;
        rewrite.note = note.fileName();
        note.close();
        const bool rewriting = parts.size() == 4 && parts[0] == "r";
        if (!rewriting) {
            // Killed while the copy was made, before the file was touched (or nothing to point
            // to): the file is whole, and the copy is only a part of it.
            if (parts.size() == 4 && parts[0] == "c")
                ::unlink(parts[2].constData());
            QFile::remove(rewrite.note);
            continue;
        }
        if (::access(parts[2].constData(), F_OK) != 0) {
            QFile::remove(rewrite.note);
            continue;
        }
        parts.removeFirst();
        rewrite.file = fileNameFromNative(parts[0]);
        rewrite.backup = fileNameFromNative(parts[1]);
        rewrite.fileIsWhole = sameBytes(parts[0], parts[1]);
        rewrites.push_back(std::move(rewrite));
    }
    return rewrites;
}

void forgetInterruptedRewrite(const InterruptedRewrite& rewrite, bool removeBackup)
{
    if (removeBackup && sameBytes(nativeFileName(rewrite.file), nativeFileName(rewrite.backup)))
        ::unlink(nativeFileName(rewrite.backup).constData());
    QFile::remove(rewrite.note);
}

} // namespace quillet
