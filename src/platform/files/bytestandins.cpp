#include "platform/files/bytestandins.h"

#include "platform/files/documentcodec.h"

#include <QStringDecoder>

#include <cstdint>
#include <cstring>

namespace quillet {

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF, no sequence
// cut short. QString::fromUtf8 alone would accept some of these by substituting U+FFFD, which
// would lose the file's bytes on the next save.
qsizetype validUtf8Prefix(const unsigned char* data, qsizetype size)
{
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
        if (data[i] < 0x80) {
            ++i;
            continue;
        }
        const int length = utf8SequenceAt(data, size, i);
        if (length == 0)
            return i;
        i += length;
    }
    return size;
}

QString decodeUtf8KeepingBytes(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    // Not QString::fromUtf8: it drops a byte-order mark at the start, which a save would then lose.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    qsizetype at = validUtf8Prefix(data, size);
    if (at == size)
        return utf8.decode(bytes);
    QString text;
    text.reserve(size);
    text += utf8.decode(bytes.first(at));
    while (at < size) {
        text += QChar(static_cast<char16_t>(ByteStandInBase + data[at]));
        ++at;
        const qsizetype valid = validUtf8Prefix(data + at, size - at);
        text += utf8.decode(bytes.sliced(at, valid));
        at += valid;
    }
    return text;
}

QByteArray encodeUtf8KeepingBytes(QStringView text)
{
    // Runs of characters through the toolkit's encoder, each stand-in as its byte.
    QByteArray bytes;
    bytes.reserve(text.size() + text.size() / 2);
    qsizetype start = 0;
    for (qsizetype at = 0; at <= text.size(); ++at) {
        const bool standIn = at < text.size() && isByteStandIn(text[at].unicode())
            && !(at > 0 && text[at - 1].isHighSurrogate());
        if (at < text.size() && !standIn)
            continue;
        bytes += text.sliced(start, at - start).toUtf8();
        if (standIn)
            bytes += static_cast<char>(text[at].unicode() - ByteStandInBase);
        start = at + 1;
    }
    return bytes;
}

} // namespace quillet
