#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace quillet {

// Utf16Le and Utf16Be are files that start with that byte-order mark; the mark belongs to the
// encoding, not to the text, so it is written back whatever becomes of the text's first character.
enum class TextEncoding { Utf8, Windows1252, Utf16Le, Utf16Be };

struct DecodedDocument
{
    QString text;
    TextEncoding encoding;
};

// Turns a file's bytes into text so that encoding the text again in the reported encoding gives
// the same bytes back. A UTF-16 byte-order mark followed by well-formed UTF-16 reads as UTF-16;
// valid UTF-8 reads as UTF-8 (a byte-order mark stays in the text as U+FEFF); anything else,
// including a UTF-16 file cut at an odd length or holding an unpaired surrogate, reads as
// Windows-1252, where every byte value stands for one character.
DecodedDocument decodeDocument(QByteArrayView bytes);

// Whether `bytes` are strict UTF-8 as decodeDocument takes it: no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut short.
bool isStrictUtf8(QByteArrayView bytes);

// Writes the character of each Windows-1252 byte of `bytes` to `out`, one for one.
void decodeWindows1252(QByteArrayView bytes, QChar* out);

// Returns nothing, and describes the first character that cannot be stored in `problem`, when
// the text does not fit the encoding: nothing is ever replaced by a substitute.
std::optional<QByteArray> encodeDocument(
    QStringView text, TextEncoding encoding, QString* problem = nullptr);

} // namespace quillet
