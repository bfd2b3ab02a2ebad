// A file's bytes decoded and encoded again come back the same, whatever they are.
#include "fuzzcheck.h"

#include "platform/files/documentcodec.h"

#include <QByteArray>
#include <QString>

#include <cstring>

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(data, static_cast<qsizetype>(size));
    const DecodedDocument decoded = decodeDocument(bytes);
    QString problem;
    const std::optional<QByteArray> encoded
        = encodeDocument(decoded.text, decoded.encoding, &problem, ByteStandIns::AsBytes);
    FUZZ_REQUIRE(encoded.has_value());
    FUZZ_REQUIRE(problem.isEmpty());
    FUZZ_REQUIRE(*encoded == bytes);

    // Any bytes read as UTF-8, each invalid one as its stand-in, one unit a byte: written back,
    // they are the same bytes, and the count made without decoding agrees.
    const QString asUtf8 = decodeUtf8(bytes);
    FUZZ_REQUIRE(tallyUtf8(bytes).units == asUtf8.size());
    const std::optional<QByteArray> again
        = encodeDocument(asUtf8, TextEncoding::Utf8, nullptr, ByteStandIns::AsBytes);
    FUZZ_REQUIRE(again.has_value() && *again == bytes);
    // Text from outside the file never writes a stray byte.
    const std::optional<QByteArray> shown = encodeDocument(
        withoutByteStandIns(asUtf8), TextEncoding::Utf8, nullptr, ByteStandIns::AsBytes);
    FUZZ_REQUIRE(shown.has_value() && isStrictUtf8(*shown));

    // Any text, here the bytes taken as UTF-16: either it is stored, and reads back as itself,
    // or it is refused with a reason; never stored altered.
    QString text(static_cast<qsizetype>(size / 2), Qt::Uninitialized);
    std::memcpy(text.data(), data, size / 2 * 2);
    for (const TextEncoding encoding : { TextEncoding::Utf8, TextEncoding::Windows1252,
             TextEncoding::Utf16Le, TextEncoding::Utf16Be, TextEncoding::Utf16LeBare,
             TextEncoding::Utf16BeBare, TextEncoding::Koi8R, TextEncoding::ShiftJis }) {
        QString why;
        const std::optional<QByteArray> stored = encodeDocument(text, encoding, &why);
        if (!stored) {
            FUZZ_REQUIRE(!why.isEmpty());
            continue;
        }
        const DecodedDocument back = decodeDocument(*stored);
        if (back.encoding == encoding)
            FUZZ_REQUIRE(back.text == text);
    }
    return 0;
}
