#include "platform/text/bytetext.h"

#include <QStringDecoder>

#include <algorithm>
#include <thread>

namespace quillet {

namespace {

char16_t unitAt(const unsigned char* data, qint64 at, bool littleEndian)
{
    return littleEndian ? char16_t(data[at + 1] << 8 | data[at])
                        : char16_t(data[at] << 8 | data[at + 1]);
}

} // namespace

bool ByteText::isUtf16(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qint64 size = bytes.size();
    if (size < 2 || size % 2 != 0)
        return false;
    const bool littleEndian = data[0] == 0xFF && data[1] == 0xFE;
    if (!littleEndian && !(data[0] == 0xFE && data[1] == 0xFF))
        return false;
    // Well-formed: every surrogate in a pair, as decodeDocument asks before it reads UTF-16.
    for (qint64 at = 2; at < size; at += 2) {
        const char16_t unit = unitAt(data, at, littleEndian);
        if (QChar::isLowSurrogate(unit))
            return false;
        if (QChar::isHighSurrogate(unit)) {
            if (at + 2 >= size || !QChar::isLowSurrogate(unitAt(data, at + 2, littleEndian)))
                return false;
            at += 2;
        }
    }
    return true;
}

ByteText ByteText::index(QByteArray bytes, int threads, qint64 chunkBytes)
{
    const std::vector<qint64> cuts = chunkCuts(bytes, chunkBytes);
    const std::size_t chunks = cuts.empty() ? 0 : cuts.size() - 1;
    std::vector<ChunkSummary> summaries(chunks);
    const std::size_t parts = std::clamp<std::size_t>(
        std::size_t(std::max(threads, 1)), 1, std::max<std::size_t>(chunks, 1));
    std::vector<std::thread> helpers;
    helpers.reserve(parts - 1);
    for (std::size_t part = 1; part < parts; ++part) {
        helpers.emplace_back([&, part] {
            summarizeChunks(
                bytes, cuts, chunks * part / parts, chunks * (part + 1) / parts, summaries);
        });
    }
    summarizeChunks(bytes, cuts, 0, chunks / parts, summaries);
    for (std::thread& helper : helpers)
        helper.join();
    return join(std::move(bytes), cuts, summaries);
}

ByteText ByteText::join(
    QByteArray bytes, const std::vector<qint64>& cuts, const std::vector<ChunkSummary>& summaries)
{
    Q_ASSERT(!isUtf16(bytes));
    ByteText text;
    text.m_bytes = std::move(bytes);
    bool utf8 = true;
    qint64 lineFeeds = 0;
    qint64 carriageReturns = 0;
    for (const ChunkSummary& summary : summaries) {
        utf8 = utf8 && summary.strictUtf8;
        lineFeeds += summary.lineFeeds;
        carriageReturns += summary.carriageReturns;
    }
    // As the decoded path decides, from the whole file: one invalid sequence anywhere makes all of
    // it Windows-1252, and one break of the other kind makes the lone ones plain characters.
    text.m_encoding = utf8 ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    if (lineFeeds > 0 && carriageReturns == 0)
        text.m_breaks = LineBreaks::Lf;
    else if (carriageReturns > 0 && lineFeeds == 0)
        text.m_breaks = LineBreaks::Cr;
    else
        text.m_breaks = LineBreaks::CrLf;

    const std::size_t chunks = summaries.size();
    text.m_byteStarts.assign(cuts.begin(), cuts.end());
    if (text.m_byteStarts.empty())
        text.m_byteStarts.push_back(0);
    text.m_unitStarts.resize(chunks + 1);
    text.m_breakStarts.resize(chunks + 1);
    text.m_oneUnitPerByte.resize(chunks);
    text.m_lineFacts.resize(chunks);
    // The units of the line that crosses into the chunk, from the chunks before it.
    qint64 carried = 0;
    qint64 nextLineStart = 0;
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
        const ChunkSummary& summary = summaries[chunk];
        qint64 units = utf8 ? summary.utf8Units : summary.bytes;
        qint64 breaks = summary.crLfPairs;
        if (text.m_breaks == LineBreaks::Lf)
            breaks = summary.lineFeeds;
        else if (text.m_breaks == LineBreaks::Cr)
            breaks = summary.carriageReturns;
        if (text.m_breaks != LineBreaks::CrLf)
            units += breaks; // each shown as two units
        // Only ASCII (or Windows-1252) with no break to widen: sums that merely balance, such as
        // an LF beside a two-byte sequence, are no such chunk.
        text.m_oneUnitPerByte[chunk] = (!utf8 || summary.utf8Units == summary.bytes)
            && (text.m_breaks == LineBreaks::CrLf || breaks == 0);
        text.m_unitStarts[chunk + 1] = text.m_unitStarts[chunk] + units;
        text.m_breakStarts[chunk + 1] = text.m_breakStarts[chunk] + breaks;

        const ChunkLineReadings& readings
            = text.m_breaks == LineBreaks::CrLf ? summary.pairedBreaks : summary.anyBreaks;
        const ChunkLines& lines = utf8 ? readings.asUtf8 : readings.asBytes;
        if (breaks == 0) {
            carried += lines.head;
            text.m_lineFacts[chunk] = { 0, -1, nextLineStart };
            continue;
        }
        const qint64 firstLine = text.m_breakStarts[chunk];
        const qint64 first = carried + lines.head + 2;
        nextLineStart = text.m_unitStarts[chunk + 1] - lines.tail;
        text.m_lineFacts[chunk] = first >= lines.longest
            ? ChunkLineFacts { first, firstLine, nextLineStart }
            : ChunkLineFacts { lines.longest, firstLine + lines.longestBreak, nextLineStart };
        carried = lines.tail;
    }
    return text;
}

ByteText::Character ByteText::characterAt(qint64 byte) const
{
    const auto* data = reinterpret_cast<const unsigned char*>(m_bytes.constData());
    const unsigned char lead = data[byte];
    if (lead >= 0xC0 && m_encoding == TextEncoding::Utf8) {
        const int bytes = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        return { bytes, bytes == 4 ? 2 : 1, false };
    }
    switch (m_breaks) {
    case LineBreaks::Lf:
        if (lead == '\n')
            return { 1, 2, true };
        break;
    case LineBreaks::Cr:
        if (lead == '\r')
            return { 1, 2, true };
        break;
    case LineBreaks::CrLf:
        if (lead == '\n' && byte > 0 && data[byte - 1] == '\r')
            return { 1, 1, true };
        break;
    }
    return { 1, 1, false };
}

std::size_t ByteText::chunkAtUnit(qint64 position) const
{
    const auto after = std::upper_bound(m_unitStarts.begin(), m_unitStarts.end(), position);
    return std::size_t(after - m_unitStarts.begin()) - 1;
}

ByteText::Walk ByteText::walkFrom(std::size_t chunk) const
{
    return { m_byteStarts[chunk], m_unitStarts[chunk], m_breakStarts[chunk] };
}

template <typename Fits> void ByteText::skipBlocks(Walk& walk, qint64 end, Fits fits) const
{
    // Counting a block is a few operations a byte with no branch; stepping a character at a
    // time costs several times that, so it is left for the last block.
    constexpr int Block = 32;
    const auto* data = reinterpret_cast<const unsigned char*>(m_bytes.constData());
    const bool utf8 = m_encoding == TextEncoding::Utf8;
    const int widened = m_breaks == LineBreaks::Lf ? '\n' : m_breaks == LineBreaks::Cr ? '\r' : -1;
    while (walk.byte + Block <= end) {
        const unsigned char* block = data + walk.byte;
        int units = Block;
        if (utf8) {
            // A character's units count at its first byte; its other bytes count nothing.
            units = 0;
            for (int i = 0; i < Block; ++i)
                units += ((block[i] & 0xC0) != 0x80) + (block[i] >= 0xF0);
        }
        int breaks = 0;
        if (widened >= 0) {
            for (int i = 0; i < Block; ++i)
                breaks += block[i] == widened;
            units += breaks;
        } else {
            breaks += block[0] == '\n' && walk.byte > 0 && data[walk.byte - 1] == '\r';
            for (int i = 1; i < Block; ++i)
                breaks += block[i] == '\n' && block[i - 1] == '\r';
        }
        if (!fits(walk.unit + units, walk.breaks + breaks))
            break;
        walk.byte += Block;
        walk.unit += units;
        walk.breaks += breaks;
    }
    // The rest of a character the last block cut, already counted.
    while (utf8 && walk.byte < end && (data[walk.byte] & 0xC0) == 0x80)
        ++walk.byte;
}

ByteText::Place ByteText::locate(qint64 position) const
{
    if (position >= length())
        return { m_bytes.size(), 0 };
    const std::size_t chunk = chunkAtUnit(position);
    Walk walk = walkFrom(chunk);
    if (m_oneUnitPerByte[chunk])
        return { walk.byte + position - walk.unit, 0 };
    skipBlocks(walk, m_byteStarts[chunk + 1],
        [position](qint64 units, qint64) { return units <= position; });
    for (;;) {
        const Character character = characterAt(walk.byte);
        if (walk.unit + character.units > position)
            return { walk.byte, position - walk.unit };
        walk.unit += character.units;
        walk.byte += character.bytes;
    }
}

qint64 ByteText::lineOf(qint64 position) const
{
    if (position >= length())
        return lineCount() - 1;
    if (position <= 0)
        return 0;
    const std::size_t chunk = chunkAtUnit(position);
    Walk walk = walkFrom(chunk);
    const qint64 end = m_byteStarts[chunk + 1];
    skipBlocks(walk, end, [position](qint64 units, qint64) { return units <= position; });
    while (walk.byte < end) {
        const Character character = characterAt(walk.byte);
        walk.unit += character.units;
        if (walk.unit > position)
            break;
        walk.breaks += character.endsBreak;
        walk.byte += character.bytes;
    }
    return walk.breaks;
}

qint64 ByteText::lineStart(qint64 line) const
{
    if (line <= 0)
        return 0;
    if (line >= lineCount())
        return length();
    const qint64 breakIndex = line - 1;
    const auto after = std::upper_bound(m_breakStarts.begin(), m_breakStarts.end(), breakIndex);
    const auto chunk = std::size_t(after - m_breakStarts.begin()) - 1;
    Walk walk = walkFrom(chunk);
    skipBlocks(walk, m_byteStarts[chunk + 1],
        [breakIndex](qint64, qint64 breaks) { return breaks <= breakIndex; });
    for (;;) {
        const Character character = characterAt(walk.byte);
        walk.unit += character.units;
        walk.byte += character.bytes;
        if (character.endsBreak && walk.breaks++ == breakIndex)
            return walk.unit;
    }
}

ByteText::LineGroup ByteText::lineGroupOf(qint64 line) const
{
    Q_ASSERT(line >= 0 && line < lineCount() - 1);
    const auto after = std::upper_bound(m_breakStarts.begin(), m_breakStarts.end(), line);
    const auto chunk = std::size_t(after - m_breakStarts.begin()) - 1;
    const ChunkLineFacts& facts = m_lineFacts[chunk];
    return { m_breakStarts[chunk], m_breakStarts[chunk + 1] - m_breakStarts[chunk],
        chunk > 0 ? m_lineFacts[chunk - 1].nextLineStart : 0, facts.nextLineStart, facts.longest,
        facts.longestLine };
}

QString ByteText::decode(qint64 from, qint64 to) const
{
    const QByteArrayView bytes = QByteArrayView(m_bytes).sliced(from, to - from);
    QString text;
    if (m_encoding == TextEncoding::Utf8) {
        // Not QString::fromUtf8: it drops a byte-order mark at the start of what it is given,
        // which here may be any U+FEFF of the text.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        text = utf8.decode(bytes);
    } else {
        text = QString(bytes.size(), Qt::Uninitialized);
        decodeWindows1252(bytes, text.data());
    }
    if (m_breaks == LineBreaks::Lf)
        text.replace(QChar(u'\n'), QStringLiteral("\r\n"));
    else if (m_breaks == LineBreaks::Cr)
        text.replace(QChar(u'\r'), QStringLiteral("\r\n"));
    return text;
}

QString ByteText::mid(qint64 position, qint64 count) const
{
    position = std::clamp<qint64>(position, 0, length());
    count = std::clamp<qint64>(count, 0, length() - position);
    if (count == 0)
        return QString();
    const Place start = locate(position);
    const Place end = locate(position + count);
    const qint64 to = end.byte + (end.skip > 0 ? characterAt(end.byte).bytes : 0);
    return decode(start.byte, to).mid(start.skip, count);
}

ByteText::Window ByteText::chunkAround(qint64 position) const
{
    if (length() == 0)
        return {};
    const std::size_t chunk = chunkAtUnit(std::clamp<qint64>(position, 0, length() - 1));
    return { m_unitStarts[chunk], decode(m_byteStarts[chunk], m_byteStarts[chunk + 1]) };
}

std::optional<QByteArrayView> ByteText::fileBytes(qint64 position, qint64 count) const
{
    position = std::clamp<qint64>(position, 0, length());
    count = std::clamp<qint64>(count, 0, length() - position);
    const Place start = locate(position);
    const Place end = locate(position + count);
    if (start.skip > 0 || end.skip > 0)
        return std::nullopt;
    return QByteArrayView(m_bytes).sliced(start.byte, end.byte - start.byte);
}

} // namespace quillet
