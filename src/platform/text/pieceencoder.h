#pragma once

#include "platform/files/documentcodec.h"
#include "platform/files/linebreaks.h"

#include <QString>

namespace quillet {

class ContentSink;
class PieceText;

// Writing a document's text into a file a piece at a time, never as one string: the unchanged
// parts of a file held as its bytes are written as those bytes, and only the added text, the
// edges of pieces that cut a character, and an original in another encoding or other line
// breaks are encoded, a block at a time.

struct EncodingCheck
{
    // The first character that cannot be stored, a sentence for the user; empty when all fit.
    QString problem;
    // The bytes the file takes, -1 when knowing it would mean encoding the whole original.
    qint64 size = -1;
};

// Whether `text` fits `encoding`, looking only at what may not: an original always fits its
// own encoding and any Unicode one, so only the added text and the edges of its pieces are read.
EncodingCheck checkEncoding(const PieceText& text, TextEncoding encoding, LineBreaks breaks);

// Writes `text` into `sink` in `encoding` with `breaks`. False when the sink stopped or, had it
// not been checked, when the text does not fit.
bool writeEncoded(
    const PieceText& text, TextEncoding encoding, LineBreaks breaks, ContentSink& sink);

} // namespace quillet
