#include "platform/files/documentcodec.h"

#include <QStringDecoder>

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

constexpr std::array<char16_t, 256> makeWindows1252Table()
{
    std::array<char16_t, 256> table {};
    for (int byte = 0; byte < 256; ++byte)
        table[static_cast<std::size_t>(byte)] = static_cast<char16_t>(byte);
    for (std::size_t i = 0; i < windows1252High.size(); ++i)
        table[0x80 + i] = windows1252High[i];
    return table;
}

constexpr std::array<char16_t, 256> windows1252ToUnicode = makeWindows1252Table();

// Returns the byte for `unit`, or -1 when Windows-1252 has none.
int windows1252Byte(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return unit;
    for (std::size_t i = 0; i < windows1252High.size(); ++i) {
        if (windows1252High[i] == unit)
            return static_cast<int>(0x80 + i);
    }
    return -1;
}

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF, no sequence
// cut short. QString::fromUtf8 alone would accept some of these by substituting U+FFFD, which
// would lose the file's bytes on the next save.
bool isValidUtf8(const unsigned char* data, qsizetype size)
{
    const auto isContinuation = [data](qsizetype at) { return (data[at] & 0xC0) == 0x80; };
    qsizetype i = 0;
    while (i < size) {
        // Most documents are mostly ASCII: skip it eight bytes at a time.
        while (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, data + i, sizeof word);
            if (word & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= size)
            break;
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead < 0xC2) // a stray continuation byte, or an overlong two-byte form
            return false;
        if (lead < 0xE0) {
            if (i + 1 >= size || !isContinuation(i + 1))
                return false;
            i += 2;
        } else if (lead < 0xF0) {
            if (i + 2 >= size || !isContinuation(i + 1) || !isContinuation(i + 2))
                return false;
            const unsigned char second = data[i + 1];
            if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0))
                return false; // overlong, or a surrogate
            i += 3;
        } else if (lead < 0xF5) {
            if (i + 3 >= size || !isContinuation(i + 1) || !isContinuation(i + 2)
                || !isContinuation(i + 3))
                return false;
            const unsigned char second = data[i + 1];
            if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
                return false; // overlong, or above U+10FFFF
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

QString codePointName(char32_t codePoint)
{
    return QStringLiteral("U+%1").arg(
        QString::number(codePoint, 16).toUpper().rightJustified(4, QLatin1Char('0')));
}

QString unpairedSurrogateProblem(char16_t unit)
{
    return QStringLiteral("The text holds a broken character (an unpaired surrogate, %1) that "
                          "cannot be stored in a file.")
        .arg(codePointName(unit));
}

// The first unpaired surrogate in `text`, if any.
qsizetype findUnpairedSurrogate(QStringView text)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0xD800 || unit > 0xDFFF)
            continue;
        if (unit <= 0xDBFF && i + 1 < size && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        return i;
    }
    return -1;
}

std::optional<QByteArray> encodeUtf8(QStringView text, QString* problem)
{
    const qsizetype bad = findUnpairedSurrogate(text);
    if (bad >= 0) {
        if (problem)
            *problem = unpairedSurrogateProblem(text[bad].unicode());
        return std::nullopt;
    }
    return text.toUtf8();
}

constexpr char16_t ByteOrderMark = 0xFEFF;

// The file's UTF-16 encoding by its first two bytes, if they are a byte-order mark.
std::optional<TextEncoding> utf16Mark(const unsigned char* data, qsizetype size)
{
    if (size < 2)
        return std::nullopt;
    if (data[0] == 0xFF && data[1] == 0xFE)
        return TextEncoding::Utf16Le;
    if (data[0] == 0xFE && data[1] == 0xFF)
        return TextEncoding::Utf16Be;
    return std::nullopt;
}

// The text after the mark, unit by unit; nothing when the bytes are no well-formed UTF-16, which
// then read as Windows-1252 so that they survive a save as they came.
std::optional<QString> decodeUtf16(const unsigned char* data, qsizetype size, TextEncoding encoding)
{
    if (size % 2 != 0)
        return std::nullopt;
    const bool littleEndian = encoding == TextEncoding::Utf16Le;
    QString text((size - 2) / 2, Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype at = 2; at < size; at += 2) {
        const unsigned char low = littleEndian ? data[at] : data[at + 1];
        const unsigned char high = littleEndian ? data[at + 1] : data[at];
        *out++ = QChar(static_cast<char16_t>(high << 8 | low));
    }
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
    const bool littleEndian = encoding == TextEncoding::Utf16Le;
    QByteArray bytes((text.size() + 1) * 2, Qt::Uninitialized);
    char* out = bytes.data();
    const auto put = [&out, littleEndian](char16_t unit) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        *out++ = littleEndian ? low : high;
        *out++ = littleEndian ? high : low;
    };
    put(ByteOrderMark);
    for (const QChar c : text)
        put(c.unicode());
    return bytes;
}

std::optional<QByteArray> encodeWindows1252(QStringView text, QString* problem)
{
    const qsizetype size = text.size();
    QByteArray bytes(size, Qt::Uninitialized);
    char* out = bytes.data();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        const int byte = windows1252Byte(unit);
        if (byte >= 0) {
            out[i] = static_cast<char>(byte);
            continue;
        }
        if (problem) {
            char32_t codePoint = unit;
            if (QChar::isHighSurrogate(unit) && i + 1 < size
                && QChar::isLowSurrogate(text[i + 1].unicode()))
                codePoint = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
            else if (QChar::isSurrogate(unit)) {
                *problem = unpairedSurrogateProblem(unit);
                return std::nullopt;
            }
            const QString shown = QChar::isPrint(codePoint)
                ? QStringLiteral("\u201C%1\u201D (%2)")
                      .arg(QString::fromUcs4(&codePoint, 1), codePointName(codePoint))
                : codePointName(codePoint);
            *problem
                = QStringLiteral("The character %1 cannot be stored in the Windows-1252 code page.")
                      .arg(shown);
        }
        return std::nullopt;
    }
    return bytes;
}

} // namespace

DecodedDocument decodeDocument(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    if (const std::optional<TextEncoding> utf16 = utf16Mark(data, size)) {
        if (std::optional<QString> text = decodeUtf16(data, size, *utf16))
            return { std::move(*text), *utf16 };
    } else if (isValidUtf8(data, size)) {
        // QString::fromUtf8 drops a leading byte-order mark, and the save would then lose it.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return { utf8.decode(bytes), TextEncoding::Utf8 };
    }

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

std::optional<QByteArray> encodeDocument(QStringView text, TextEncoding encoding, QString* problem)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return encodeUtf8(text, problem);
    case TextEncoding::Windows1252:
        return encodeWindows1252(text, problem);
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        return encodeUtf16(text, encoding, problem);
    }
    return std::nullopt;
}

} // namespace quillet
