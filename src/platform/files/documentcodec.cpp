#include "platform/files/documentcodec.h"

#include "platform/files/bytestandins.h"
#include "platform/files/detectedencodings.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace quillet {

namespace {

// Bytes 0x80 to 0x9F of Windows-1252. The five bytes the code page leaves undefined stand for
// the C1 control characters of the same value, so that every byte survives an open and a save.
constexpr std::array<char16_t, 32> windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

// Starts from the identity mapping for all 256 bytes, so 0x00-0x7F and 0xA0-0xFF become the code
// point of the same value, then overwrites 0x80-0x9F from windows1252High; byte 0x80 takes
// windows1252High[0].
constexpr std::array<char16_t, 256> makeWindows1252Table()
{
    std::array<char16_t, 256> table {};
    for (int byte = 0; byte < 256; ++byte)
        table[static_cast<std::size_t>(byte)] = static_cast<char16_t>(byte);
    for (std::size_t i = 0; i < windows1252High.size(); ++i)
        table[0x80 + i] = windows1252High[i];
    return table;
}

// Built at compile time and indexed directly by a byte, so decodeWindows1252 does no search.
constexpr std::array<char16_t, 256> windows1252ToUnicode = makeWindows1252Table();

// Returns the byte for `unit`, or -1 when Windows-1252 has none.
int windows1252Byte(char16_t unit)
{
    // Units that map to themselves are answered at once; anything else is looked up in the 32 high
    // entries, and the match at index i gives byte 0x80 + i. A unit such as 0x0100 matches nothing
    // and returns -1, and so does any surrogate.
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return unit;
    for (std::size_t i = 0; i < windows1252High.size(); ++i) {
        if (windows1252High[i] == unit)
            return static_cast<int>(0x80 + i);
    }
    return -1;
}

// Where the first byte of `data` that starts no valid sequence lies, `size` when there is none.
bool isValidUtf8(const unsigned char* data, qsizetype size)
{
    // Only a full-length valid prefix counts: one invalid byte anywhere makes this false.
    return validUtf8Prefix(data, size) == size;
}

QString codePointName(char32_t codePoint)
{
    // Pads the hex to at least four digits: 0xE9 gives "U+00E9", while 0x1F600 stays "U+1F600".
    return QStringLiteral("U+%1").arg(
        QString::number(codePoint, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

QString unpairedSurrogateProblem(char16_t unit)
{
    return QStringLiteral("The text holds a broken character (an unpaired surrogate, %1) that "
                          "cannot be stored in a file.")
        .arg(codePointName(unit));
}

// What to say of the character at `at` that `encoding` cannot hold.
QString characterProblem(QStringView text, qsizetype at, TextEncoding encoding)
{
    // A high surrogate followed by a low one is combined, so the message names the whole character
    // and not its first half; a surrogate standing alone gets the unpaired-surrogate message.
    const char16_t unit = text[at].unicode();
    char32_t codePoint = unit;
    if (QChar::isHighSurrogate(unit) && at + 1 < text.size()
        && QChar::isLowSurrogate(text[at + 1].unicode()))
        codePoint = QChar::surrogateToUcs4(unit, text[at + 1].unicode());
    else if (QChar::isSurrogate(unit))
        return unpairedSurrogateProblem(unit);
    // Characters isPrint rejects (controls, for example) are named only by code point, since
    // quoting them would show nothing useful.
    const QString shown = QChar::isPrint(codePoint)
        ? QStringLiteral("\u201C%1\u201D (%2)")
              .arg(QString::fromUcs4(&codePoint, 1), codePointName(codePoint))
        : codePointName(codePoint);
    // Windows-1252 is called a code page; every other encoding is named by its label.
    const QString where = encoding == TextEncoding::Windows1252
        ? QStringLiteral("the Windows-1252 code page")
        : QStringLiteral("the %1 encoding").arg(encodingLabel(encoding));
    return QStringLiteral("The character %1 cannot be stored in %2.").arg(shown, where);
}

// The first unpaired surrogate in `text`, if any; byte stand-ins count as paired when `standIns`
// writes them as bytes.
qsizetype findUnpairedSurrogate(QStringView text, ByteStandIns standIns = ByteStandIns::Refused)
{
    // Returns -1 when every surrogate is paired. The index is that of the offending unit itself.
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0xD800 || unit > 0xDFFF)
            continue;
        if (unit <= 0xDBFF && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (standIns == ByteStandIns::AsBytes && isByteStandIn(unit))
            continue;
        return i;
    }
    return -1;
}

std::optional<QByteArray> encodeUtf8(QStringView text, QString* problem, ByteStandIns standIns)
{
    const qsizetype bad = findUnpairedSurrogate(text, standIns);
    if (bad >= 0) {
        if (problem)
            *problem = unpairedSurrogateProblem(text[bad].unicode());
        return std::nullopt;
    }
    if (standIns == ByteStandIns::Refused || findUnpairedSurrogate(text) < 0)
        return text.toUtf8();
    return encodeUtf8KeepingBytes(text);
}

constexpr char16_t ByteOrderMark = 0xFEFF;

// The file's UTF-16 encoding by its first two bytes, if they are a byte-order mark.
std::optional<TextEncoding> utf16Mark(const unsigned char* data, qsizetype size)
{
    // Only the two UTF-16 marks are recognised here. A UTF-8 mark goes down the UTF-8 path and
    // stays in the text as U+FEFF.
    if (size < 2)
        return std::nullopt;
    if (data[0] == 0xFF && data[1] == 0xFE)
        return TextEncoding::Utf16Le;
    if (data[0] == 0xFE && data[1] == 0xFF)
        return TextEncoding::Utf16Be;
    return std::nullopt;
}

bool isLittleEndian(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16LeBare;
}

bool hasMark(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be;
}

// The text after the mark, if any, unit by unit; nothing when the bytes are no well-formed UTF-16,
// which then read another way so that they survive a save as they came.
std::optional<QString> decodeUtf16(const unsigned char* data, qsizetype size, TextEncoding encoding)
{
    // An odd length cannot be UTF-16. decodeDocument then treats a marked file as Windows-1252 and
    // a bare guess as possible UTF-8.
    if (size % 2 != 0)
        return std::nullopt;
    const bool littleEndian = isLittleEndian(encoding);
    // The mark is skipped, not decoded: the bytes FF FE 41 00 give the one-unit text "A", and
    // encodeUtf16 writes the mark back from the encoding.
    const qsizetype from = hasMark(encoding) ? 2 : 0;
    QString text((size - from) / 2, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype at = from; at < size; at += 2) {
        const unsigned char low = littleEndian ? data[at] : data[at + 1];
        const unsigned char high = littleEndian ? data[at + 1] : data[at];
        *out++ = QChar(static_cast<char16_t>(high << 8 | low));
    }
    // encodeUtf16 refuses unpaired surrogates, so accepting them here would produce text that
    // could never be saved as it was read.
    if (findUnpairedSurrogate(text) >= 0)
        return std::nullopt;
    return text;
}

std::optional<QByteArray> encodeUtf16(QStringView text, TextEncoding encoding, QString* problem)
{
    const qsizetype bad = findUnpairedSurrogate(text);
    if (bad >= 0) {
        if (problem)
            *problem = unpairedSurrogateProblem(text[bad].unicode());
        return std::nullopt;
    }
    const bool littleEndian = isLittleEndian(encoding);
    const bool mark = hasMark(encoding);
    // One extra unit is reserved for the mark in the marked forms.
    QByteArray bytes((text.size() + (mark ? 1 : 0)) * 2, Qt::Uninitialized);
    char* out = bytes.data();
    const auto put = [&out, littleEndian](char16_t unit) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        *out++ = littleEndian ? low : high;
        *out++ = littleEndian ? high : low;
    };
    // The mark is written whatever the text begins with, since it belongs to the encoding; a text
    // starting with U+FEFF in a marked encoding therefore saves two marks.
    if (mark)
        put(ByteOrderMark);
    for (const QChar c : text)
        put(c.unicode());
    return bytes;
}

std::optional<QByteArray> encodeWindows1252(QStringView text, QString* problem)
{
    const qsizetype size = text.size();
    // One byte per unit. A surrogate pair fails at its first unit, and characterProblem then names
    // the whole character.
    QByteArray bytes(size, Qt::Uninitialized);
    char* out = bytes.data();
    for (qsizetype i = 0; i < size; ++i) {
        const int byte = windows1252Byte(text[i].unicode());
        if (byte >= 0) {
            out[i] = static_cast<char>(byte);
            continue;
        }
        if (problem)
            *problem = characterProblem(text, i, TextEncoding::Windows1252);
        return std::nullopt;
    }
    return bytes;
}

std::optional<QByteArray> encodeInDetected(
    QStringView text, TextEncoding encoding, QString* problem)
{
    // A lone surrogate is no character of any encoding; said as such rather than as a character.
    const qsizetype bad = findUnpairedSurrogate(text);
    if (bad >= 0) {
        if (problem)
            *problem = unpairedSurrogateProblem(text[bad].unicode());
        return std::nullopt;
    }
    qsizetype failedAt = -1;
    std::optional<QByteArray> bytes = encodeDetected(text, encoding, &failedAt);
    // failedAt stays -1 when encodeDetected gives up before checking characters (no converter, or
    // text too long), and the message then names only the encoding.
    if (!bytes && problem)
        *problem = failedAt >= 0 && failedAt < text.size()
            ? characterProblem(text, failedAt, encoding)
            : QStringLiteral("The text cannot be stored in the %1 encoding.")
                  .arg(encodingLabel(encoding));
    return bytes;
}

// The first units of a file looked at to tell UTF-16 without a mark: a few lines of text.
constexpr qsizetype Utf16SampleUnits = 2048;

} // namespace

// Leads 0x80-0xC1 are stray continuations or overlong two-byte forms, and 0xF5-0xFF would go above
// U+10FFFF; these return 0. isContinuation checks bounds, so a sequence cut off at the end returns
// 0 too. Example: C3 A9 gives 2, while C0 80 gives 0.
int utf8SequenceAt(const unsigned char* data, qint64 size, qint64 at)
{
    const unsigned char lead = data[at];
    if (lead < 0x80)
        return 1;
    const auto isContinuation = [&](qint64 i) { return i < size && (data[i] & 0xC0) == 0x80; };
    if (lead < 0xC2) // a stray continuation byte, or an overlong two-byte form
        return 0;
    if (lead < 0xE0)
        return isContinuation(at + 1) ? 2 : 0;
    if (lead < 0xF0) {
        if (!isContinuation(at + 1) || !isContinuation(at + 2))
            return 0;
        const unsigned char second = data[at + 1];
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0))
            return 0; // overlong, or a surrogate
        return 3;
    }
    if (lead < 0xF5) {
        if (!isContinuation(at + 1) || !isContinuation(at + 2) || !isContinuation(at + 3))
            return 0;
        const unsigned char second = data[at + 1];
        // F0 needs a second byte of at least 0x90 to avoid overlong forms, and F4 below 0x90 to
        // stay within U+10FFFF.
        if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
            return 0; // overlong, or above U+10FFFF
        return 4;
    }
    return 0;
}

Utf8Tally tallyUtf8(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    Utf8Tally tally;
    // Counts the UTF-16 units decodeUtf8 would produce. For C3 A9 FF that is one unit for the pair
    // and one for the stray byte: units 2, invalidBytes 1.
    for (qsizetype at = 0; at < size;) {
        if (data[at] < 0x80) {
            ++tally.units;
            ++at;
            continue;
        }
        const int length = utf8SequenceAt(data, size, at);
        if (length == 0) {
            ++tally.invalidBytes;
            ++tally.units;
            ++at;
            continue;
        }
        // A four-byte sequence lies above the BMP and needs a surrogate pair.
        tally.units += length == 4 ? 2 : 1;
        at += length;
    }
    return tally;
}

bool readsAsUtf8(qint64 bytes, qint64 units, qint64 invalidBytes)
{
    // With C3 A9 FF, saved = 3 - 2 = 1 covers the one invalid byte, so the bytes read as UTF-8.
    // With E9 41, E9 starts no sequence, so saved = 2 - 2 = 0 and the result is false.
    const qint64 saved = bytes - units;
    return invalidBytes == 0 || (saved > 0 && invalidBytes <= saved);
}

QString decodeUtf8(QByteArrayView bytes)
{
    return decodeUtf8KeepingBytes(bytes);
}

std::optional<TextEncoding> bareUtf16(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    // Needs at least two units and an even length; marked files are left to utf16Mark.
    if (size < 4 || size % 2 != 0 || utf16Mark(data, size))
        return std::nullopt;
    const qsizetype units = std::min(size / 2, Utf16SampleUnits);
    qsizetype zeroFirst = 0; // the first byte of a unit zero, the second not
    qsizetype zeroSecond = 0;
    for (qsizetype unit = 0; unit < units; ++unit) {
        const bool first = data[2 * unit] == 0;
        const bool second = data[2 * unit + 1] == 0;
        // A unit with both bytes zero is U+0000 in either order, so bare UTF-16 is ruled out.
        if (first && second)
            return std::nullopt; // NUL: binary, or not UTF-16 at all
        zeroFirst += first;
        zeroSecond += second;
    }
    // Text in the scripts that share the high byte zero: most units, and hardly any the other way.
    std::optional<TextEncoding> order;
    // Little-endian when the second byte is zero in at least half the sampled units and the first
    // byte in at most a quarter. For 48 00 69 00: zeroSecond 2, zeroFirst 0 and units 2, so
    // Utf16LeBare.
    if (zeroSecond * 2 >= units && zeroFirst * 4 <= units)
        order = TextEncoding::Utf16LeBare;
    else if (zeroFirst * 2 >= units && zeroSecond * 4 <= units)
        order = TextEncoding::Utf16BeBare;
    // Only the sample decides the byte order, but the whole file must decode without unpaired
    // surrogates.
    if (!order || !decodeUtf16(data, size, *order))
        return std::nullopt;
    return order;
}

DecodedDocument decodeDocument(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    std::optional<TextEncoding> utf16 = utf16Mark(data, size);
    if (!utf16)
        utf16 = bareUtf16(bytes);
    if (utf16) {
        if (std::optional<QString> text = decodeUtf16(data, size, *utf16))
            return { std::move(*text), *utf16 };
    }
    // A file with a UTF-16 mark that failed to decode skips UTF-8 and the detector, so every byte,
    // mark included, survives as Windows-1252.
    if (!utf16 || !hasMark(*utf16)) {
        const qsizetype valid = validUtf8Prefix(data, size);
        // The tally is only needed when the strict check failed.
        const Utf8Tally tally = valid == size ? Utf8Tally {} : tallyUtf8(bytes);
        if (valid == size || readsAsUtf8(size, tally.units, tally.invalidBytes))
            return { decodeUtf8(bytes), TextEncoding::Utf8 };
        if (std::optional<DecodedDocument> detected = decodeInDetectedEncoding(bytes))
            return std::move(*detected);
    }

    // Last resort: every byte value maps to exactly one unit, so this cannot fail and re-encodes
    // byte for byte.
    QString text(size, Qt::Uninitialized);
    decodeWindows1252(bytes, text.data());
    return { std::move(text), TextEncoding::Windows1252 };
}

bool isStrictUtf8(QByteArrayView bytes)
{
    return isValidUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

void decodeWindows1252(QByteArrayView bytes, QChar* out)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i)
        out[i] = QChar(windows1252ToUnicode[data[i]]);
}

std::optional<QByteArray> encodeDocument(
    QStringView text, TextEncoding encoding, QString* problem, ByteStandIns standIns)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return encodeUtf8(text, problem, standIns);
    case TextEncoding::Windows1252:
        return encodeWindows1252(text, problem);
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
    case TextEncoding::Utf16LeBare:
    case TextEncoding::Utf16BeBare:
        return encodeUtf16(text, encoding, problem);
    // Every encoding not listed above goes through the detector's converters. standIns matters
    // only for UTF-8.
    default:
        return encodeInDetected(text, encoding, problem);
    }
}

namespace {

struct NamedEncoding
{
    TextEncoding encoding;
    const char16_t* name;
};

// The UTF-16 labels tell the marked forms from the bare ones, so a label chosen by name keeps
// whether a mark is written.
constexpr NamedEncoding encodingNames[] = {
    { TextEncoding::Utf8, u"UTF-8" },
    { TextEncoding::Windows1252, u"Windows-1252" },
    { TextEncoding::Utf16Le, u"UTF-16LE with BOM" },
    { TextEncoding::Utf16Be, u"UTF-16BE with BOM" },
    { TextEncoding::Utf16LeBare, u"UTF-16LE" },
    { TextEncoding::Utf16BeBare, u"UTF-16BE" },
    { TextEncoding::Koi8R, u"KOI8-R" },
    { TextEncoding::ShiftJis, u"Shift_JIS" },
    { TextEncoding::EucJp, u"EUC-JP" },
    { TextEncoding::EucKr, u"EUC-KR" },
    { TextEncoding::Gb18030, u"GB18030" },
    { TextEncoding::Big5, u"Big5" },
    { TextEncoding::Windows1250, u"Windows-1250" },
    { TextEncoding::Windows1251, u"Windows-1251" },
    { TextEncoding::Windows1253, u"Windows-1253" },
    { TextEncoding::Windows1254, u"Windows-1254" },
    { TextEncoding::Windows1255, u"Windows-1255" },
    { TextEncoding::Windows1256, u"Windows-1256" },
    { TextEncoding::Iso8859_2, u"ISO-8859-2" },
    { TextEncoding::Iso8859_5, u"ISO-8859-5" },
    { TextEncoding::Iso8859_6, u"ISO-8859-6" },
    { TextEncoding::Iso8859_7, u"ISO-8859-7" },
    { TextEncoding::Iso8859_8, u"ISO-8859-8" },
    { TextEncoding::Iso8859_9, u"ISO-8859-9" },
};

} // namespace

QString encodingLabel(TextEncoding encoding)
{
    for (const NamedEncoding& named : encodingNames) {
        if (named.encoding == encoding)
            return QString::fromUtf16(named.name);
    }
    return QString();
}

// Matches case-insensitively, so "utf-8" finds Utf8; the first entry that matches wins.
std::optional<TextEncoding> encodingOfLabel(QStringView name)
{
    for (const NamedEncoding& named : encodingNames) {
        if (name.compare(QStringView(named.name), Qt::CaseInsensitive) == 0)
            return named.encoding;
    }
    return std::nullopt;
}

bool isUtf16Encoding(TextEncoding encoding)
{
    return encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be
        || encoding == TextEncoding::Utf16LeBare || encoding == TextEncoding::Utf16BeBare;
}

bool holdsEveryCharacter(TextEncoding encoding)
{
    // GB18030 maps all of Unicode, so the check that it can store the text only ever fails on a
    // lone surrogate.
    return encoding == TextEncoding::Utf8 || isUtf16Encoding(encoding)
        || encoding == TextEncoding::Gb18030;
}

QString withoutByteStandIns(QString text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        if (isByteStandIn(text[i].unicode()) && !(i > 0 && text[i - 1].isHighSurrogate()))
            text[i] = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

} // namespace quillet
