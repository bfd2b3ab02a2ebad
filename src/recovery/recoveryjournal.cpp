#include "recoveryjournal.h"

#include "platform/files/filereader.h"
#include "platform/files/memoryroom.h"
#include "platform/text/bytetext.h"

#include <algorithm>
#include <memory>
#include <new>
#include <thread>

namespace quillet {

RecoveryJournal journalOf(
    const std::vector<PieceText::SharedRun>& runs, const QString& source, FileIdentity identity)
{
    RecoveryJournal journal { source, identity, {}, {} };
    journal.pieces.reserve(runs.size());
    for (const PieceText::SharedRun& run : runs) {
        if (run.original) {
            journal.pieces.push_back({ true, run.start, run.length });
            continue;
        }
        journal.pieces.push_back({ false, journal.added.size(), run.length });
        journal.added.append(QStringView(run.buffer).sliced(run.start, run.length));
    }
    return journal;
}

namespace {

// The file's bytes, read only while the file is the one the journal was kept over; looked at
// before and after the reading, so that a change made meanwhile is seen.
std::optional<QByteArray> bytesOfSameFile(const RecoveryJournal& journal)
{
    if (identityOf(journal.source) != journal.sourceIdentity)
        return std::nullopt;
    // The bytes, their index and the box's line index over them, as Open takes them.
    if (!memoryRoomFor(journal.sourceIdentity.size + journal.sourceIdentity.size / 4))
        throw std::bad_alloc();
    ReadResult file = readWholeFile(journal.source);
    if (!file.ok || identityOf(journal.source) != journal.sourceIdentity
        || file.bytes.size() != journal.sourceIdentity.size || ByteText::isUtf16(file.bytes))
        return std::nullopt;
    return std::move(file.bytes);
}

} // namespace

std::optional<PieceText> rebuildText(const RecoveryJournal& journal)
{
    std::optional<QByteArray> bytes = bytesOfSameFile(journal);
    if (!bytes)
        return {};
    auto original = std::make_shared<const ByteText>(
        ByteText::index(std::move(*bytes), int(std::max(1u, std::thread::hardware_concurrency()))));
    const qint64 fileLength = original->length();

    // The whole file's text, from which the gaps between the pieces of the file are taken out
    // and the added characters put in, in order. Edits only ever take out and put in, so the
    // file's pieces come in order; one that does not is put in as characters.
    PieceText text(original, fileLength);
    qint64 position = 0;
    qint64 fileUsed = 0;
    for (const JournalPiece& piece : journal.pieces) {
        const qint64 limit = piece.inFile ? fileLength : journal.added.size();
        if (piece.start > limit || piece.length > limit - piece.start)
            break;
        if (!piece.inFile)
            text.replace(position, 0, QStringView(journal.added).sliced(piece.start, piece.length));
        else if (piece.start < fileUsed)
            text.replace(position, 0, original->mid(piece.start, piece.length));
        else {
            text.replace(position, piece.start - fileUsed, {});
            fileUsed = piece.start + piece.length;
        }
        position += piece.length;
    }
    text.replace(position, fileLength - fileUsed, {});
    return text;
}

} // namespace quillet
