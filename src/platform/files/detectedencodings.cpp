#include "platform/files/detectedencodings.h"

#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>

namespace quillet {

namespace {

struct Converter
{
    TextEncoding encoding;
    // The name the detector reports and the converter is opened by.
    const char* name;
};

// Every encoding the detector can report that a converter maps both ways, save those the codec
// reads itself (UTF-8, UTF-16, ISO-8859-1 and Windows-1252, which the fallback covers), the
// ISO-2022 forms (seven-bit, so already valid UTF-8) and the EBCDIC pages.
constexpr std::array<Converter, 19> converters = { {
    { TextEncoding::Koi8R, "KOI8-R" },
    { TextEncoding::ShiftJis, "Shift_JIS" },
    { TextEncoding::EucJp, "EUC-JP" },
    { TextEncoding::EucKr, "EUC-KR" },
    { TextEncoding::Gb18030, "GB18030" },
    { TextEncoding::Big5, "Big5" },
    { TextEncoding::Windows1250, "windows-1250" },
    { TextEncoding::Windows1251, "windows-1251" },
    { TextEncoding::Windows1253, "windows-1253" },
    { TextEncoding::Windows1254, "windows-1254" },
    { TextEncoding::Windows1255, "windows-1255" },
    { TextEncoding::Windows1256, "windows-1256" },
    { TextEncoding::Iso8859_2, "ISO-8859-2" },
    { TextEncoding::Iso8859_5, "ISO-8859-5" },
    { TextEncoding::Iso8859_6, "ISO-8859-6" },
    { TextEncoding::Iso8859_7, "ISO-8859-7" },
    { TextEncoding::Iso8859_8, "ISO-8859-8" },
    // The same bytes as ISO-8859-8, in logical order: one encoding here.
    { TextEncoding::Iso8859_8, "ISO-8859-8-I" },
    { TextEncoding::Iso8859_9, "ISO-8859-9" },
} };

const char* converterName(TextEncoding encoding)
{
    for (const Converter& converter : converters) {
        if (converter.encoding == encoding)
            return converter.name;
    }
    return nullptr;
}

struct CloseConverter
{
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterHandle = std::unique_ptr<UConverter, CloseConverter>;

// A converter that stops at the first byte sequence or character it has no mapping for, rather
// than putting a substitute in its place: a substitute would be saved where the file held
// something else.
ConverterHandle openStrict(TextEncoding encoding)
{
    const char* name = converterName(encoding);
    if (!name)
        return nullptr;
    UErrorCode error = U_ZERO_ERROR;
    ConverterHandle converter(ucnv_open(name, &error));
    if (U_FAILURE(error))
        return nullptr;
    ucnv_setToUCallBack(
        converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    ucnv_setFromUCallBack(
        converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    ucnv_setFallback(converter.get(), false);
    return U_SUCCESS(error) ? std::move(converter) : nullptr;
}

std::optional<QByteArray> encodeWith(UConverter* converter, QStringView text);

// The bytes of `text`, only when they read back as exactly `text`: the converters skip some
// characters they have no bytes for (U+FEFF, U+200B and other invisible ones) rather than stop,
// and one-way mappings would turn a character into another on the next open.
std::optional<QByteArray> encodeExactly(
    UConverter* converter, QStringView text, TextEncoding encoding)
{
    std::optional<QByteArray> bytes = encodeWith(converter, text);
    if (!bytes)
        return std::nullopt;
    const std::optional<QString> back = decodeDetected(*bytes, encoding);
    if (!back || *back != text)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> encodeWith(UConverter* converter, QStringView text)
{
    ucnv_resetFromUnicode(converter);
    const qsizetype room = (text.size() + 1) * qsizetype(ucnv_getMaxCharSize(converter)) + 1;
    QByteArray bytes(room, Qt::Uninitialized);
    UErrorCode error = U_ZERO_ERROR;
    const int32_t written = ucnv_fromUChars(converter, bytes.data(), int32_t(bytes.size()),
        reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), &error);
    if (U_FAILURE(error))
        return std::nullopt;
    bytes.truncate(written);
    return bytes;
}

// The detector's reading of a sample: enough text for its statistics, little next to a file.
constexpr qsizetype SampleBytes = 64 * 1024;
// Matches below this confidence (of 100) are guesses the detector itself does not stand by.
constexpr int32_t LeastConfidence = 10;

} // namespace

bool isDetectedEncoding(TextEncoding encoding)
{
    return converterName(encoding) != nullptr;
}

std::optional<QString> decodeDetected(QByteArrayView bytes, TextEncoding encoding)
{
    const ConverterHandle converter = openStrict(encoding);
    if (!converter || bytes.size() >= std::numeric_limits<int32_t>::max())
        return std::nullopt;
    // No encoding here takes more units than bytes for a character.
    QString text(bytes.size() + 1, Qt::Uninitialized);
    UErrorCode error = U_ZERO_ERROR;
    const int32_t units = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(text.data()),
        int32_t(text.size()), bytes.data(), int32_t(bytes.size()), &error);
    if (U_FAILURE(error))
        return std::nullopt;
    text.truncate(units);
    return text;
}

std::optional<QByteArray> encodeDetected(
    QStringView text, TextEncoding encoding, qsizetype* failedAt)
{
    const ConverterHandle converter = openStrict(encoding);
    if (!converter || text.size() >= std::numeric_limits<int32_t>::max() / 4)
        return std::nullopt;
    if (std::optional<QByteArray> bytes = encodeExactly(converter.get(), text, encoding))
        return bytes;
    // Found again a character at a time, only to say which one it was.
    if (failedAt) {
        *failedAt = 0;
        for (qsizetype at = 0; at < text.size();) {
            const qsizetype length = text[at].isHighSurrogate() && at + 1 < text.size()
                    && text[at + 1].isLowSurrogate()
                ? 2
                : 1;
            if (!encodeExactly(converter.get(), text.sliced(at, length), encoding)) {
                *failedAt = at;
                break;
            }
            at += length;
        }
    }
    return std::nullopt;
}

std::optional<DecodedDocument> decodeInDetectedEncoding(QByteArrayView bytes)
{
    if (bytes.isEmpty() || bytes.size() >= std::numeric_limits<int32_t>::max())
        return std::nullopt;
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(
        ucsdet_open(&error), &ucsdet_close);
    if (U_FAILURE(error))
        return std::nullopt;
    const qsizetype sample = std::min(bytes.size(), SampleBytes);
    ucsdet_setText(detector.get(), bytes.data(), int32_t(sample), &error);
    int32_t found = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &found, &error);
    if (U_FAILURE(error) || found <= 0)
        return std::nullopt;
    // The best match only, and only when it is ahead of the next: a few letters the detector
    // finds as likely in two code pages are no better read in either than in Windows-1252.
    const int32_t confidence = ucsdet_getConfidence(matches[0], &error);
    const int32_t next = found > 1 ? ucsdet_getConfidence(matches[1], &error) : 0;
    const char* name = ucsdet_getName(matches[0], &error);
    if (U_FAILURE(error) || confidence < LeastConfidence || confidence <= next || !name)
        return std::nullopt;
    const auto converter = std::find_if(converters.begin(), converters.end(),
        [name](const Converter& candidate) { return std::strcmp(candidate.name, name) == 0; });
    if (converter == converters.end())
        return std::nullopt;
    std::optional<QString> text = decodeDetected(bytes, converter->encoding);
    if (!text)
        return std::nullopt;
    // Taken only when every byte comes back as it was: a save must write what was read.
    const std::optional<QByteArray> again = encodeDetected(*text, converter->encoding);
    if (!again || *again != bytes)
        return std::nullopt;
    return DecodedDocument { std::move(*text), converter->encoding };
}

} // namespace quillet
