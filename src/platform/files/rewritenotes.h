#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace quillet {

// Notes of in-place rewrites under way, so that the next start can say where the whole old text
// of a file is when the program was killed part way through rewriting it (a file with several
// hard links, or one mounted onto another, is rewritten in place and is half new, half old until
// the rewrite ends). A note is written, and on the disk, before the first byte of the file is
// overwritten, and removed once the file is whole again, new or old.

// Where the notes go: the program's own state folder, which is the user's alone. None are kept
// until it is set.
void setRewriteNotesFolder(const QString& folder);

// The note of one rewrite of `file`, made as the copy of its old content, `backup`, is begun;
// until rewriting() the file itself is untouched and the copy may be part of it.
class RewriteNote
{
public:
    RewriteNote(const QByteArray& file, const QByteArray& backup);
    // The copy is whole and on the disk; the file is about to be overwritten.
    void rewriting();
    // Removes the note: the rewrite ended, and the file is whole.
    ~RewriteNote();
    RewriteNote(const RewriteNote&) = delete;
    RewriteNote& operator=(const RewriteNote&) = delete;

private:
    void write(char phase);

    QString m_path;
    QByteArray m_names;
};

// A rewrite that a program which has ended left part way.
struct InterruptedRewrite
{
    QString note;
    QString file;
    QString backup;
    // The file holds exactly what the backup does: the rewrite never began or was undone, so
    // there is nothing to tell and the backup can go.
    bool fileIsWhole = false;
};

// The rewrites left part way by programs no longer running.
std::vector<InterruptedRewrite> interruptedRewrites();
// Forgets one, once the user has been told; with `removeBackup` the backup goes too (only where
// the file holds the same bytes).
void forgetInterruptedRewrite(const InterruptedRewrite& rewrite, bool removeBackup);

} // namespace quillet
