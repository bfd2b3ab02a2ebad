#pragma once

#include "platform/files/documentcodec.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillet {

// What a recovery copy holds: the unsaved text and what is needed to carry on with it.
struct RecoveryRecord
{
    QString text;
    QString fileName; // empty for a document that was never saved
    TextEncoding encoding = TextEncoding::Utf8;

    bool operator==(const RecoveryRecord&) const = default;
};

// The bytes of a recovery copy: a few header lines, then the text exactly as it was, in UTF-8,
// or in UTF-16 when it holds a half of a character pair that UTF-8 cannot store.
QByteArray toRecoveryBytes(const RecoveryRecord& record);

// Nothing when the bytes are not a whole recovery copy.
std::optional<RecoveryRecord> fromRecoveryBytes(const QByteArray& bytes);

} // namespace quillet
