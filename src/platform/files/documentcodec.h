#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace quillet {

enum class TextEncoding { Utf8, Windows1252 };

struct DecodedDocument
{
    QString text;
    TextEncoding encoding;
};

// Turns a file's bytes into text so that encoding the text again in the reported encoding gives
// the same bytes back. Valid UTF-8 reads as UTF-8 (a byte-order mark stays in the text as U+FEFF);
// anything else reads as Windows-1252, where every byte value stands for one character.
DecodedDocument decodeDocument(QByteArrayView bytes);

// Returns nothing, and describes the first character that cannot be stored in `problem`, when
// the text does not fit the encoding: nothing is ever replaced by a substitute.
std::optional<QByteArray> encodeDocument(
    QStringView text, TextEncoding encoding, QString* problem = nullptr);

} // namespace quillet
