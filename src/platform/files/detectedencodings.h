#pragma once

#include "platform/files/documentcodec.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace quillet {

// The encodings other than UTF-8, UTF-16 and Windows-1252 that a file is recognised in: the legacy
// code pages of the desktop's languages, found by the system's charset detector and converted by
// its converters. Such a file is held decoded, as UTF-16 files are.

// Whether `encoding` is one of those.
bool isDetectedEncoding(TextEncoding encoding);

// The text of `bytes` in `encoding`; nothing when they are not well-formed in it.
std::optional<QString> decodeDetected(QByteArrayView bytes, TextEncoding encoding);

// The bytes of `text` in `encoding`; nothing when a character has no bytes there, and then
// `failedAt` (when given) is the index of the first such character's first unit.
std::optional<QByteArray> encodeDetected(
    QStringView text, TextEncoding encoding, qsizetype* failedAt = nullptr);

// Bytes that are neither UTF-8 nor UTF-16, read in the encoding the detector finds for a sample of
// them, when encoding the text again in it gives back exactly the same bytes; nothing otherwise.
std::optional<DecodedDocument> decodeInDetectedEncoding(QByteArrayView bytes);

} // namespace quillet
