#pragma once

#include "platform/files/documentcodec.h"
#include "platform/files/fileidentity.h"
#include "platform/files/linebreaks.h"
#include "platform/text/piecetext.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace quillet {

// Whether a copy held everything its header promised; a copy cut short still holds what it holds.
enum class CopyCompleteness { Whole, Incomplete };

// One piece of the text a journal describes, in order: a range of the file's text (positions as
// the document counts them) or a range of the characters added to it.
struct JournalPiece
{
    bool inFile = false;
    qint64 start = 0;
    qint64 length = 0;

    bool operator==(const JournalPiece&) const = default;
};

// The changes made to a file's text, kept instead of the text while the file is still as it was
// read: the file is read again on recovery and the pieces laid over it.
struct RecoveryJournal
{
    QString source; // the file the text was read from
    FileIdentity sourceIdentity; // and that file as it was then
    std::vector<JournalPiece> pieces;
    QString added;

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

// Nothing when the bytes are not a recovery copy at all. A copy cut short, or with a header that
// cannot be read in full, gives what it holds, marked incomplete.
std::optional<RecoveryRecord> fromRecoveryBytes(const QByteArray& bytes);

} // namespace quillet
