#pragma once

#include "platform/files/documentcodec.h"
#include "platform/files/fileidentity.h"
#include "platform/files/linebreaks.h"
#include "platform/files/safefilewriter.h"
#include "platform/text/piecetext.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace quillet {

// Whether a copy held everything its header promised; a copy cut short still holds what it holds.
enum class CopyCompleteness { Whole, Incomplete };

// One piece of the text a journal describes, in order: a range of the file's text (positions as
// the document counted them) or a range of the characters added to it. A piece of the file also
// says which of the file's bytes it stood for, so that it is found again by its bytes: the bytes of
// the characters holding its ends, and how many units of each of those characters come before the
// end (1 inside a break shown as CR LF or a character pair).
struct JournalPiece
{
    bool inFile = false;
    qint64 start = 0;
    qint64 length = 0;
    qint64 firstByte = 0;
    qint64 firstSkip = 0;
    qint64 endByte = 0;
    qint64 endSkip = 0;

    bool operator==(const JournalPiece&) const = default;
};

// A block of the file's bytes as the text read them: the block ends where the next starts, the
// first starts at the file's start. A block not read yet when the journal was kept (the rest of a
// large file) has no hash: it is the file's bytes there, whatever they are.
struct SourceBlock
{
    qint64 end = 0;
    quint64 hash = 0;
    bool hashed = true;

    bool operator==(const SourceBlock&) const = default;
};

// The changes made to a file's text, kept instead of the text: the file is read again on recovery
// and the pieces laid over it wherever the bytes under them are still the bytes they were made
// over. The file's name, time or place may change (a touch, a restore, a checkout of the same
// bytes, a log that grew at its end): what counts is its content.
// The sizes of the rule that cuts a journal's blocks by content that a copy may name.
inline constexpr int MinCutBits = 12;
inline constexpr int MaxCutBits = 40;

struct RecoveryJournal
{
    QString source; // the file the text was read from
    FileIdentity sourceIdentity; // and that file as it was then
    // How the text read the file, and its bytes then, a block at a time. A journal of an earlier
    // version has no blocks: it is laid over its file only while the identity is the same.
    TextEncoding sourceEncoding = TextEncoding::Utf8;
    LineBreaks sourceBreaks = LineBreaks::CrLf;
    std::vector<SourceBlock> blocks;
    std::vector<JournalPiece> pieces;
    QString added;
    // The text was the first part of a large file, read on while it was kept: the rest of the
    // file, from this byte to the end of the last block, follows the pieces. -1 when it was not.
    qint64 restFrom = -1;
    // How the blocks were cut: where the bytes say, by the rule of that many bits (a block of
    // about 2^bits bytes, recoveryjournal.cpp), so that the blocks after text put in or taken out
    // by another program are found again further on; 0 for the blocks of an earlier version, of
    // about a megabyte each at fixed places, found only where they were.
    int cutBits = 0;

    bool operator==(const RecoveryJournal&) const = default;
};

// What a recovery copy holds: the unsaved text, or the journal to rebuild it from, and everything
// needed to carry on with it as the document it was.
struct RecoveryRecord
{
    QString text; // empty when the copy is a journal
    std::optional<RecoveryJournal> journal;
    QString fileName; // empty for a document that was never saved
    TextEncoding encoding = TextEncoding::Utf8;
    LineBreaks breaks = LineBreaks::CrLf;
    // The file as it was last read or saved, so that a save can tell whether someone changed it.
    std::optional<FileIdentity> identity;
    CopyCompleteness completeness = CopyCompleteness::Whole;

    bool operator==(const RecoveryRecord&) const = default;
};

// The bytes of a recovery copy: a few header lines, then the text exactly as it was, in UTF-8,
// or in UTF-16 when it holds a half of a character pair that UTF-8 cannot store. A record with a
// journal gives the journal's form: the header with the file and the pieces, then the added text.
QByteArray toRecoveryBytes(const RecoveryRecord& record);

// The same for the text of `runs`, with the record's other fields, made a block at a time: a text
// held as a file's bytes is never decoded whole.
QByteArray toRecoveryBytes(
    const RecoveryRecord& fields, const std::vector<PieceText::SharedRun>& runs);

// The same, produced a megabyte at a time for the safe writer: a copy of a text of any size costs
// about what writing the text once costs, and no memory beyond a block.
StreamedContent toRecoveryContent(
    const RecoveryRecord& fields, const std::vector<PieceText::SharedRun>& runs);

// Nothing when the bytes are not a recovery copy at all. A copy cut short, or with a header that
// cannot be read in full, gives what it holds, marked incomplete.
std::optional<RecoveryRecord> fromRecoveryBytes(const QByteArray& bytes);

} // namespace quillet
