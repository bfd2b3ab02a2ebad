#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace quillet {

// Utf16Le and Utf16Be are files that start with that byte-order mark; the mark belongs to the
// encoding, not to the text, so it is written back whatever becomes of the text's first character.
// The bare forms are UTF-16 files without one, saved without one. The rest are the legacy
// encodings a file that is no Unicode may be found to be in (detectedencodings.h).
enum class TextEncoding {
    Utf8,
    Windows1252,
    Utf16Le,
    Utf16Be,
    Utf16LeBare,
    Utf16BeBare,
    Koi8R,
    ShiftJis,
    EucJp,
    EucKr,
    Gb18030,
    Big5,
    Windows1250,
    Windows1251,
    Windows1253,
    Windows1254,
    Windows1255,
    Windows1256,
    Iso8859_2,
    Iso8859_5,
    Iso8859_6,
    Iso8859_7,
    Iso8859_8,
    Iso8859_9,
};

// The encoding's name as files and messages give it ("UTF-8", "KOI8-R"), and back.
QString encodingLabel(TextEncoding encoding);
std::optional<TextEncoding> encodingOfLabel(QStringView name);

// Whether the encoding is a form of UTF-16, with or without a byte-order mark.
bool isUtf16Encoding(TextEncoding encoding);
// Whether it can hold every character.
bool holdsEveryCharacter(TextEncoding encoding);

// A byte of a UTF-8 file that is not part of a valid sequence is held as one lone low surrogate,
// U+DC80 to U+DCFF for the bytes 0x80 to 0xFF, as file names are (filenames.h): one unit a byte,
// so positions stay as they are, and turned back into that byte when the file is saved. No valid
// text holds a lone surrogate, so none stands for a character.
constexpr char16_t ByteStandInBase = 0xDC00;
inline bool isByteStandIn(char16_t unit)
{
    return unit >= ByteStandInBase + 0x80 && unit <= ByteStandInBase + 0xFF;
}
// `text` with each byte stand-in as U+FFFD: text put in from outside the file (pasted, dropped,
// copied from the document itself) is characters, and must never save as a stray byte.
QString withoutByteStandIns(QString text);

struct DecodedDocument
{
    QString text;
    TextEncoding encoding;
};

// Turns a file's bytes into text so that encoding the text again in the reported encoding gives
// the same bytes back. A UTF-16 byte-order mark followed by well-formed UTF-16 reads as UTF-16, and
// so does well-formed UTF-16 without one that looks like text (bareUtf16); valid UTF-8 reads as
// UTF-8 (a byte-order mark stays in the text as U+FEFF), and so does UTF-8 with a few invalid
// bytes (readsAsUtf8), each held as its stand-in; otherwise the encoding the detector finds, when
// the text encodes back to exactly the same bytes; anything else, including a UTF-16 file cut at
// an odd length, reads as Windows-1252, where every byte value stands for one character.
DecodedDocument decodeDocument(QByteArrayView bytes);

// Whether `bytes` are strict UTF-8 as decodeDocument takes it: no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut short.
bool isStrictUtf8(QByteArrayView bytes);

// UTF-8 read byte by byte as the codec reads it: a valid sequence where one starts, else the byte
// alone. No sequence is cut at a byte that is not a continuation byte, so any part of a file cut
// there reads the same as in the whole.
struct Utf8Tally
{
    qint64 units = 0; // UTF-16 units, one for each invalid byte
    qint64 invalidBytes = 0;
};
Utf8Tally tallyUtf8(QByteArrayView bytes);
// The length of the valid sequence at `at`, or 0 when the byte there starts none.
int utf8SequenceAt(const unsigned char* data, qint64 size, qint64 at);
// Whether bytes that are not strict UTF-8 still read as UTF-8, their invalid bytes as stand-ins:
// when the valid sequences save at least as many units as there are invalid bytes (`bytes` less
// `units`, as tallyUtf8 counts them: one for a character of two or three bytes, two for one of
// four). A file in another encoding gives few or no valid sequences; a UTF-8 file with a stray
// byte many. Both counts add up over any cuts, so the whole and its chunks decide alike.
bool readsAsUtf8(qint64 bytes, qint64 units, qint64 invalidBytes);
// The text of UTF-8 bytes, each invalid byte as its stand-in (a byte-order mark kept as U+FEFF).
QString decodeUtf8(QByteArrayView bytes);

// The byte order of well-formed UTF-16 without a byte-order mark that looks like text: the high
// byte zero in most of its first units and no unit zero; nothing otherwise.
std::optional<TextEncoding> bareUtf16(QByteArrayView bytes);

// Writes the character of each Windows-1252 byte of `bytes` to `out`, one for one.
void decodeWindows1252(QByteArrayView bytes, QChar* out);

// How byte stand-ins are encoded: as the bytes they stand for, when saving a document whose text
// came from a file, or refused as unpaired surrogates, where the text must read back as it is.
enum class ByteStandIns { Refused, AsBytes };

// Returns nothing, and describes the first character that cannot be stored in `problem`, when
// the text does not fit the encoding: nothing is ever replaced by a substitute.
std::optional<QByteArray> encodeDocument(QStringView text, TextEncoding encoding,
    QString* problem = nullptr, ByteStandIns standIns = ByteStandIns::Refused);

} // namespace quillet
