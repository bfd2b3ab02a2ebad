// The line index against the line starts found by reading the whole text again after every
// replacement, over a text of its own or a file's bytes cut into chunks of a few bytes.
#include "fuzzcheck.h"
#include "textalphabet.h"

#include "platform/text/bytetext.h"
#include "platform/text/piecetext.h"
#include "platform/textview/lineindex.h"

#include <QString>

#include <algorithm>
#include <memory>
#include <vector>

using namespace quillet;

namespace {

std::vector<qsizetype> lineStartsOf(const QString& text)
{
    std::vector<qsizetype> starts { 0 };
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == u'\r' && text[i + 1] == u'\n')
            starts.push_back(i + 2);
    }
    return starts;
}

void requireSame(const LineIndex& index, const QString& model)
{
    const std::vector<qsizetype> starts = lineStartsOf(model);
    const auto lines = qsizetype(starts.size());
    FUZZ_REQUIRE(index.lineCount() == lines);
    FUZZ_REQUIRE(index.length() == model.size());
    FUZZ_REQUIRE(index.lineStart(lines) == model.size());
    qsizetype longest = 0;
    for (qsizetype line = 0; line < lines; ++line) {
        const qsizetype next = line + 1 < lines ? starts[std::size_t(line + 1)] : model.size();
        longest = std::max(longest, next - starts[std::size_t(line)]);
    }
    FUZZ_REQUIRE(index.longestLine() == longest);
    const qsizetype longestNumber = index.longestLineNumber();
    FUZZ_REQUIRE(longestNumber >= 0 && longestNumber < lines);
    const qsizetype longestEnd
        = longestNumber + 1 < lines ? starts[std::size_t(longestNumber + 1)] : model.size();
    FUZZ_REQUIRE(longestEnd - starts[std::size_t(longestNumber)] == longest);
    for (qsizetype line = 0; line < lines; ++line) {
        FUZZ_REQUIRE(index.lineStart(line) == starts[std::size_t(line)]);
        const qsizetype end = line + 1 < lines ? starts[std::size_t(line + 1)] - 2 : model.size();
        FUZZ_REQUIRE(index.lineEnd(line) == end);
    }
    qsizetype line = 0;
    for (qsizetype offset = 0; offset <= model.size(); ++offset) {
        while (line + 1 < lines && offset >= starts[std::size_t(line + 1)])
            ++line;
        FUZZ_REQUIRE(index.lineOf(offset) == line);
    }
}

// A file of the pieces that chunk cuts and the two readings of its breaks and encoding can get
// wrong, as Open holds it: its bytes, the text ending before a final break.
PieceText fileText(FuzzInput& input)
{
    static const char* const alphabet[]
        = { "a", "\r", "\n", "\r\n", "\xC3\xA9", "\xF0\x9F\x98\x80", "\x80", "bcdefgh" };
    const qint64 chunkBytes = 1 + input.byte() % 24;
    QByteArray bytes;
    for (int length = input.byte() % 64; length > 0; --length)
        bytes += alphabet[input.byte() % std::size(alphabet)];
    const auto original = std::make_shared<const ByteText>(ByteText::index(bytes, 2, chunkBytes));
    const qint64 lastLine = original->lineCount() - 1;
    const bool endsWithBreak = lastLine > 0 && original->lineStart(lastLine) == original->length();
    return PieceText(original, original->length() - (endsWithBreak ? 2 : 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    PieceText text = input.byte() % 2 == 0 ? PieceText(fuzzText(input)) : fileText(input);
    QString model = text.toString();
    LineIndex index(text);
    requireSame(index, model);
    while (!input.atEnd()) {
        const qsizetype position = fuzzOffset(input, model.size());
        const qsizetype count = fuzzOffset(input, model.size());
        const qsizetype at = std::clamp<qsizetype>(position, 0, model.size());
        const qsizetype removed = std::clamp<qsizetype>(count, 0, model.size() - at);
        // Longer insertions now and then, so that one edit makes many lines.
        QString inserted = fuzzText(input);
        if (input.byte() % 8 == 0)
            inserted = inserted.repeated(1 + input.byte() % 16);
        text.replace(at, removed, inserted);
        model.replace(at, removed, inserted);
        index.replace(text, at, removed, inserted.size());
        requireSame(index, model);
    }
    return 0;
}
