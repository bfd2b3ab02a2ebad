#pragma once

#include "document/documentrecord.h"
#include "platform/files/fileidentity.h"
#include "platform/text/backgroundindex.h"
#include "platform/text/bytetext.h"
#include "platform/text/piecetext.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace quillet {

// A file this large shows its first part at once and is read on while the user looks at it.
constexpr qint64 LargeFileBytes = 8 * 1024 * 1024;
// The first part: a screen of lines of any usual length, read and indexed in a few milliseconds.
constexpr qint64 FirstPartBytes = 1024 * 1024;

// The length of a file's text as the window holds it: without a final break, as the lines
// appended one by one leave it.
qsizetype documentLengthOf(const ByteText& file);

// A file's bytes, or the file read on demand, indexed on every core.
std::shared_ptr<const ByteText> indexedOnEveryCore(QByteArray bytes);
std::shared_ptr<const ByteText> indexedOnEveryCore(ReadResult file);

// The first part of a large file out of its first FirstPartBytes, cut where a chunk of the whole
// file is cut too (never inside a character or a CR LF), so every byte of it stands where it will
// stand in the whole; null when the file is better read whole.
std::shared_ptr<const ByteText> firstPartOf(QByteArray bytes);

// Why the whole file, read after its first part was shown, cannot stand for the file `path`:
// empty when it can. It cannot when it could not be read, when its start is not the first part,
// when part of it could not be read as it was indexed, or when the file is no longer what was
// opened (`opened`, its identity before the first part was read, against `now`, after the whole
// was): another program rewrote or shortened it meanwhile, and what was read may be a blend of
// its old and new bytes. Whatever the size and however the file is held, one message says so.
QString restOfFileProblem(const QString& path, const ByteText& start,
    const BackgroundIndex::Result& rest, const std::optional<FileIdentity>& opened,
    const std::optional<FileIdentity>& now);

// Carries the document over from a file's first part to the whole file once it is read: texts
// over the first part keep the bytes they stood for, and the rest of the file follows the first
// part. Where the rest made the file read another way (Windows-1252, other breaks), places go by
// their bytes in the file.
class HandOver
{
public:
    HandOver(std::shared_ptr<const ByteText> start, std::shared_ptr<const ByteText> whole);

    PieceText carry(PieceText text) const;
    // Where `position` in `text` (over the first part) stands in carry(text).
    qsizetype carryPosition(const PieceText& text, qsizetype position) const;
    // The record's encoding and breaks become the whole file's, and its undo snapshots are
    // carried; an unedited document gets the undo record of a file read whole. `text` is the
    // document's text, carried.
    void carryRecord(DocumentRecord& record, const PieceText& text) const;

private:
    std::shared_ptr<const ByteText> m_start;
    std::shared_ptr<const ByteText> m_whole;
    bool m_samePositions;
    qsizetype m_from;
    qsizetype m_to;
};

} // namespace quillet
