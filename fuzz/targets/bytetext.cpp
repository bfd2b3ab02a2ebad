// The text held as a file's bytes against the whole file decoded and given CR LF breaks, as Open
// does it, cut into chunks of a size the input chooses so that the cuts fall everywhere.
#include "fuzzcheck.h"

#include "platform/files/detectedencodings.h"
#include "platform/files/documentcodec.h"
#include "platform/files/linebreaks.h"
#include "platform/text/bytetext.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <vector>

using namespace quillet;

namespace {

// Input bytes as they are, or each as one of the pieces that chunk cuts and decoding can get
// wrong, which raw bytes would seldom make.
QByteArray fileBytesFrom(FuzzInput& input, bool pieces)
{
    static const char* const alphabet[] = { "a", "\r", "\n", "\r\n", "\xC3\xA9", "\xE2\x82\xAC",
        "\xF0\x9F\x98\x80", "\xEF\xBB\xBF", "\x80", "\xE9", " ", "\xF0\x9F\x98", "\xE2" };
    QByteArray bytes;
    while (!input.atEnd()) {
        const std::uint8_t byte = input.byte();
        if (pieces)
            bytes += alphabet[byte % std::size(alphabet)];
        else
            bytes += char(byte);
    }
    return bytes;
}

bool splitsCharacter(const QString& model, LineBreaks breaks, qsizetype position)
{
    if (position <= 0 || position >= model.size())
        return false;
    if (model[position - 1].isHighSurrogate() && model[position].isLowSurrogate())
        return true;
    return breaks != LineBreaks::CrLf && model[position - 1] == u'\r' && model[position] == u'\n';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    // Mostly tiny chunks, for cuts everywhere; now and then chunks long enough to be walked a
    // block at a time.
    const std::uint8_t chunkChoice = input.byte();
    const qint64 chunkBytes = chunkChoice < 192 ? 1 + chunkChoice % 24 : chunkChoice;
    const int threads = 1 + input.byte() % 3;
    const QByteArray bytes = fileBytesFrom(input, input.byte() % 2 == 0);
    if (ByteText::isUtf16(bytes)) {
        FUZZ_REQUIRE(isUtf16Encoding(decodeDocument(bytes).encoding));
        return 0;
    }
    DecodedDocument decoded = decodeDocument(bytes);
    // The text holds a file that is no UTF-8 as Windows-1252; Open looks for another encoding.
    if (isDetectedEncoding(decoded.encoding)) {
        decoded.text = QString(bytes.size(), Qt::Uninitialized);
        decodeWindows1252(bytes, decoded.text.data());
        decoded.encoding = TextEncoding::Windows1252;
    }
    FUZZ_REQUIRE(
        decoded.encoding == TextEncoding::Utf8 || decoded.encoding == TextEncoding::Windows1252);
    const LineBreaks breaks = lineBreaksOf(decoded.text);
    const QString model = withCrLfBreaks(std::move(decoded.text), breaks);

    const ByteText text = ByteText::index(bytes, threads, chunkBytes);
    FUZZ_REQUIRE(text.encoding() == decoded.encoding);
    FUZZ_REQUIRE(text.breaks() == breaks);
    FUZZ_REQUIRE(text.length() == model.size());

    std::vector<qsizetype> lineStarts { 0 };
    for (qsizetype i = 0; i + 1 < model.size(); ++i) {
        if (model[i] == u'\r' && model[i + 1] == u'\n')
            lineStarts.push_back(i + 2);
    }
    FUZZ_REQUIRE(text.lineCount() == qint64(lineStarts.size()));
    for (std::size_t line = 0; line <= lineStarts.size(); ++line) {
        const qsizetype start = line < lineStarts.size() ? lineStarts[line] : model.size();
        FUZZ_REQUIRE(text.lineStart(qint64(line)) == start);
    }

    // Each line but the last in the group of the chunk holding its break, with that group's
    // places and longest line as the model has them.
    for (std::size_t line = 0; line + 1 < lineStarts.size(); ++line) {
        const ByteText::LineGroup group = text.lineGroupOf(qint64(line));
        FUZZ_REQUIRE(
            group.firstLine <= qint64(line) && qint64(line) < group.firstLine + group.lines);
        const auto first = std::size_t(group.firstLine);
        const auto end = first + std::size_t(group.lines);
        FUZZ_REQUIRE(group.start == lineStarts[first] && group.end == lineStarts[end]);
        qsizetype longest = 0;
        qint64 longestLine = 0;
        for (std::size_t at = first; at < end; ++at) {
            if (lineStarts[at + 1] - lineStarts[at] > longest) {
                longest = lineStarts[at + 1] - lineStarts[at];
                longestLine = qint64(at);
            }
        }
        FUZZ_REQUIRE(group.longest == longest && group.longestLine == longestLine);
    }

    std::size_t line = 0;
    for (qsizetype position = -1; position <= model.size() + 1; ++position) {
        while (line + 1 < lineStarts.size() && position >= lineStarts[line + 1])
            ++line;
        FUZZ_REQUIRE(text.lineOf(position) == qint64(line));
        // Short ranges at every position, and the rest of the text.
        for (const qsizetype count : { qsizetype(0), qsizetype(1), qsizetype(2), qsizetype(3),
                 qsizetype(7), model.size() - position }) {
            if (count < 0)
                continue;
            FUZZ_REQUIRE(
                text.mid(position, count) == model.mid(std::max<qsizetype>(position, 0), count));
            if (position < 0 || position > model.size())
                continue;
            const qsizetype end = std::clamp<qsizetype>(position + count, position, model.size());
            const std::optional<QByteArrayView> own = text.fileBytes(position, count);
            FUZZ_REQUIRE(own.has_value()
                == (!splitsCharacter(model, breaks, position)
                    && !splitsCharacter(model, breaks, end)));
            if (own) {
                const QString piece = withFileBreaks(model.mid(position, end - position), breaks);
                FUZZ_REQUIRE(own->toByteArray()
                    == encodeDocument(piece, decoded.encoding, nullptr, ByteStandIns::AsBytes)
                           .value());
            }
        }
    }
    return 0;
}
