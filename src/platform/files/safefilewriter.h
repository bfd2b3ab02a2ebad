#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>

namespace quillet {

struct WriteResult
{
    bool ok;
    QString error; // a sentence or two for the user; empty when ok
};

// What the file written is. A document is the user's to put anywhere the user may write; the
// program's own files (settings, recovery copies) are kept where only the user may write and are
// never written through a link.
enum class WriteKind {
    // Links are followed, except one that another user planted in a shared sticky folder such as
    // /tmp (the kernel's rule for such links, which the program applies itself since it follows
    // links itself); a new file gets 0666 less the umask.
    Document,
    // Never through a link and never over another user's file (root's aside); a new file gets 0666
    // less the umask.
    OwnFile,
    // Readable by the user alone (always 0600), in a folder that is the user's alone: a link or
    // another user's file under its name is replaced whole, never written through or kept.
    PrivateFile,
};

// Replaces the file at `path` with `bytes`, or leaves it exactly as it was and says why not.
// Keeps the file's mode, owner, group, extended attributes (access lists and security labels among
// them) and hard links; a symbolic link stays a link and its final target is written. The new text
// is written whole beside the file before anything is replaced, in a file that has no name until
// then where the file system allows. A file that cannot be replaced by a rename (one with several
// hard links, one mounted onto another, one whose attributes a new file may not take) is rewritten
// in place instead, with its old content kept in a hidden copy beside it until the new content is
// on the disk. Nothing is ever removed that this save did not make.
// A file the user may write but not replace with one of the same owner and group (a shared file of
// the user's group, the user's own file of a group the user is not in) is rewritten in place too.
// A file marked immutable or append-only is named as such when it cannot be changed.
WriteResult writeFileSafely(
    const QString& path, QByteArrayView bytes, WriteKind kind = WriteKind::Document);

// Takes new content a block at a time, in order, so that a large text never has to be whole in
// memory to be written.
class ContentSink
{
public:
    // False when the block could not be written; the producer then stops.
    virtual bool write(QByteArrayView block) = 0;
    // Stops the write for a reason of the producer's own, a sentence for the user. Returns false,
    // for the producer to return in turn.
    virtual bool fail(QString reason) = 0;

protected:
    ~ContentSink() = default;
};

struct StreamedContent
{
    // Writes the whole content into the sink, and may be called more than once; false when it
    // stopped.
    std::function<bool(ContentSink&)> produce;
    // The content's length when known beforehand: an in-place rewrite reserves the room for it
    // before the first byte is overwritten. -1 when not known.
    qint64 size = -1;
    // Whether producing reads a file on demand, which may be the very file replaced: that file is
    // then never overwritten while the content is produced.
    bool readsFileOnDemand = false;
};

// writeFileSafely() for content produced in blocks, with the same guarantees and messages. A
// producer's own failure leaves the file as it was and is reported with the producer's reason.
WriteResult writeFileStreamed(
    const QString& path, const StreamedContent& content, WriteKind kind = WriteKind::Document);

} // namespace quillet
