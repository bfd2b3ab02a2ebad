#pragma once

#include "platform/files/documentcodec.h"
#include "platform/files/fileidentity.h"
#include "platform/files/linebreaks.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillet {

// Whether a copy held everything its header promised; a copy cut short still holds what it holds.
enum class CopyCompleteness { Whole, Incomplete };

// What a recovery copy holds: the unsaved text and everything needed to carry on with it as the
// document it was.
struct RecoveryRecord
{
    QString text;
    QString fileName; // empty for a document that was never saved
    TextEncoding encoding = TextEncoding::Utf8;
    LineBreaks breaks = LineBreaks::CrLf;
    // The file as it was last read or saved, so that a save can tell whether someone changed it.
    std::optional<FileIdentity> identity;
    CopyCompleteness completeness = CopyCompleteness::Whole;

    bool operator==(const RecoveryRecord&) const = default;
};

// The bytes of a recovery copy: a few header lines, then the text exactly as it was, in UTF-8,
// or in UTF-16 when it holds a half of a character pair that UTF-8 cannot store.
QByteArray toRecoveryBytes(const RecoveryRecord& record);

// Nothing when the bytes are not a recovery copy at all. A copy cut short, or with a header that
// cannot be read in full, gives what it holds, marked incomplete.
std::optional<RecoveryRecord> fromRecoveryBytes(const QByteArray& bytes);

} // namespace quillet
