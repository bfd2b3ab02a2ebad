#include "platform/text/pieceencoder.h"

#include "platform/files/documentencoder.h"
#include "platform/files/safefilewriter.h"
#include "platform/text/bytetext.h"
#include "platform/text/piecetext.h"

#include <algorithm>

namespace quillet {

namespace {

// Units of text encoded at a time, and bytes of an original passed on at a time: small next to a
// large file, large next to the cost of a call.
constexpr qint64 BlockUnits = 256 * 1024;

// Whether the original's own bytes are what the file takes: the same encoding and line breaks.
bool keepsFileBytes(const ByteText& original, TextEncoding encoding, LineBreaks breaks)
{
    return original.encoding() == encoding && original.breaks() == breaks;
}

enum class Pass { Check, Write };

// Feeds one original piece to the encoder. A piece's ends may cut a line break shown as CR LF or
// a surrogate pair, which have no bytes of their own: such an end unit goes as text, to meet the
// unit it belongs with across the seam.
bool addOriginal(DocumentEncoder& encoder, const ByteText& original, qint64 start, qint64 length,
    TextEncoding encoding, LineBreaks breaks, Pass pass)
{
    const qint64 end = start + length;
    const bool sameBytes = keepsFileBytes(original, encoding, breaks);
    const bool fits = original.encoding() == encoding || holdsEveryCharacter(encoding);
    // In another encoding or with other breaks the original is decoded and encoded again; a check
    // reads it only when it may hold a character the encoding has not.
    if (!(sameBytes || (pass == Pass::Check && fits))) {
        for (qint64 at = start; at < end; at += BlockUnits) {
            if (!encoder.addText(original.mid(at, std::min(BlockUnits, end - at))))
                return false;
        }
        return true;
    }

    qint64 from = start;
    qint64 to = end;
    if (from < to && !original.fileByteCount(from, 0)) {
        if (!encoder.addText(original.mid(from, 1)))
            return false;
        ++from;
    }
    const bool cutAtEnd = from < to && !original.fileByteCount(to, 0);
    if (cutAtEnd)
        --to;
    if (from < to) {
        if (pass == Pass::Check) {
            encoder.addFitting(sameBytes ? *original.fileByteCount(from, to - from) : -1);
        } else {
            // A block at a time: a mapped file's bytes are read (and checked) as they are
            // written, never all at once. A block ends where a character does.
            for (qint64 at = from; at < to;) {
                qint64 next = std::min(to, at + BlockUnits);
                while (next < to && !original.fileByteCount(next, 0))
                    ++next;
                const std::optional<QByteArray> bytes = original.fileBytes(at, next - at);
                // The file no longer holds what was indexed there: nothing of it is written.
                if (!bytes || !encoder.addFileBytes(*bytes))
                    return false;
                at = next;
            }
        }
    }
    return !cutAtEnd || encoder.addText(original.mid(to, 1));
}

// Added text may be large too (a whole UTF-16 file, a long paste): it goes in blocks as well.
bool addAdded(DocumentEncoder& encoder, QStringView added)
{
    for (qsizetype at = 0; at < added.size(); at += BlockUnits) {
        if (!encoder.addText(added.sliced(at, std::min<qsizetype>(BlockUnits, added.size() - at))))
            return false;
    }
    return true;
}

bool encodePieces(DocumentEncoder& encoder, const PieceText& text, TextEncoding encoding,
    LineBreaks breaks, Pass pass)
{
    const ByteText* original = text.original().get();
    bool going = true;
    text.forEachSpan([&](const PieceText::Span& span) {
        if (!going)
            return;
        going = span.inOriginal
            ? addOriginal(encoder, *original, span.start, span.length, encoding, breaks, pass)
            : addAdded(encoder, span.added);
    });
    return going && encoder.finish();
}

} // namespace

EncodingCheck checkEncoding(const PieceText& text, TextEncoding encoding, LineBreaks breaks)
{
    DocumentEncoder encoder(encoding, breaks);
    if (!encodePieces(encoder, text, encoding, breaks, Pass::Check))
        return { encoder.problem(), -1 };
    return { {}, encoder.size() };
}

bool writeEncoded(
    const PieceText& text, TextEncoding encoding, LineBreaks breaks, ContentSink& sink)
{
    DocumentEncoder encoder(encoding, breaks, &sink);
    if (encodePieces(encoder, text, encoding, breaks, Pass::Write))
        return true;
    if (!encoder.problem().isEmpty())
        sink.fail(encoder.problem());
    return false;
}

} // namespace quillet
