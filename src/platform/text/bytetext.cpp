#include "platform/text/bytetext.h"

#include "platform/files/filesource.h"
#include "platform/text/brokentexts.h"
#include "platform/text/chunkhash.h"

#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <system_error>
#include <thread>

namespace quillet {

namespace {

char16_t unitAt(const unsigned char* data, qint64 at, bool littleEndian)
{
    return littleEndian ? char16_t(data[at + 1] << 8 | data[at])
                        : char16_t(data[at] << 8 | data[at + 1]);
}

constexpr std::size_t NotBroken = std::numeric_limits<std::size_t>::max();

// Runs work(first, last) over `chunks` chunks cut into one run of chunks a thread, the calling
// thread taking the first, and any run whose thread could not be had (a thread needs address
// space for its stack, which a limit may not leave).
void onEveryThread(
    int threads, std::size_t chunks, const std::function<void(std::size_t, std::size_t)>& work)
{
    const std::size_t parts = std::clamp<std::size_t>(
        std::size_t(std::max(threads, 1)), 1, std::max<std::size_t>(chunks, 1));
    std::vector<std::thread> helpers;
    helpers.reserve(parts - 1);
    std::size_t started = 1;
    try {
        for (; started < parts; ++started)
            helpers.emplace_back(work, chunks * started / parts, chunks * (started + 1) / parts);
    } catch (const std::system_error&) { }
    work(0, chunks / parts);
    for (std::size_t part = started; part < parts; ++part)
        work(chunks * part / parts, chunks * (part + 1) / parts);
    for (std::thread& helper : helpers)
        helper.join();
}

// Lowers `first` to `chunk` unless it is lower already: the first chunk that could not be read.
void lowerTo(std::atomic<std::size_t>& first, std::size_t chunk)
{
    std::size_t now = first.load();
    while (chunk < now && !first.compare_exchange_weak(now, chunk)) { }
}

} // namespace

struct ByteText::OnDemand
{
    std::shared_ptr<const FileSource> file;
    std::vector<std::uint64_t> hashes;
    std::atomic<std::size_t> brokenFrom { NotBroken };
    std::atomic<bool> noticed { false };
    // The last chunk read and checked: reading around one place reads one chunk many times.
    std::mutex lastMutex;
    std::size_t lastChunk = NotBroken;
    QByteArray last;

    // Each time less of the text is left, whoever holds it has more to drop.
    void breakAt(std::size_t chunk)
    {
        std::size_t from = brokenFrom.load();
        while (chunk < from && !brokenFrom.compare_exchange_weak(from, chunk)) { }
        if (chunk < from)
            emit BrokenTexts::instance().found();
    }
};

bool ByteText::isUtf16(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qint64 size = bytes.size();
    if (size < 2 || size % 2 != 0)
        return false;
    if (bareUtf16(bytes))
        return true;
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
    onEveryThread(threads, chunks, [&](std::size_t first, std::size_t last) {
        summarizeChunks(bytes, cuts, first, last, summaries);
    });
    return join(std::move(bytes), cuts, summaries);
}

ByteText ByteText::index(std::shared_ptr<const FileSource> file, int threads, qint64 chunkBytes)
{
    // Chunks of a few bytes would need their cuts found one after the other; no reader needs
    // them that small.
    chunkBytes = std::max(chunkBytes, ChunksCutApartOver + 1);
    auto onDemand = std::make_shared<OnDemand>();
    onDemand->file = std::move(file);
    const FileSource& source = *onDemand->file;
    const qint64 size = source.size();
    const std::size_t chunks = size > 0 ? std::size_t((size + chunkBytes - 1) / chunkBytes) : 0;
    std::vector<qint64> cuts(chunks + 1, size);
    std::vector<qint64> ends(chunks, size);
    cuts[0] = 0;
    std::vector<ChunkSummary> summaries(chunks);
    onDemand->hashes.resize(chunks);
    std::atomic<std::size_t> firstBroken { NotBroken };
    // Each cut depends only on the bytes around it, so each thread reads its own part of the
    // file, a batch of chunks at a time with the bytes around their cuts, and cuts, summarises
    // and hashes what it read: every byte is read once, in few calls. A batch that cannot be
    // read whole counts as empty: the text is broken from there.
    constexpr std::size_t Batch = 16;
    const auto cutAt = [&](std::size_t chunk, QByteArrayView around, qint64 from) {
        if (chunk == 0 || chunk == chunks)
            return chunk == 0 ? qint64(0) : size;
        return chunkCutNear(qint64(chunk) * chunkBytes, around, from);
    };
    // Reads chunks [begin, end) with the bytes around their cuts into `batch`, and cuts,
    // summarises and hashes them; false when they cannot be read whole.
    const auto take = [&](std::size_t begin, std::size_t end, QByteArray& batch) {
        const qint64 from = std::max<qint64>(qint64(begin) * chunkBytes - ChunkCutReach, 0);
        const qint64 to = std::min(qint64(end) * chunkBytes + ChunkCutReach, size);
        batch.resize(to - from);
        if (begin >= firstBroken.load() || !source.read(from, to - from, batch.data()))
            return false;
        qint64 chunkStart = cutAt(begin, batch, from);
        for (std::size_t chunk = begin; chunk < end; ++chunk) {
            const qint64 chunkEnd = cutAt(chunk + 1, batch, from);
            const QByteArrayView bytes(
                batch.constData() + (chunkStart - from), chunkEnd - chunkStart);
            cuts[chunk] = chunkStart;
            ends[chunk] = chunkEnd;
            summaries[chunk] = summarizeChunk(bytes);
            onDemand->hashes[chunk] = chunkHash(bytes);
            chunkStart = chunkEnd;
        }
        return true;
    };
    const auto summarize = [&](std::size_t first, std::size_t last) {
        QByteArray batch;
        for (std::size_t begin = first; begin < last; begin += Batch) {
            const std::size_t end = std::min(begin + Batch, last);
            if (take(begin, end, batch))
                continue;
            // Which chunk of the batch could not be read: those before it are still the file's.
            for (std::size_t chunk = begin; chunk < end; ++chunk) {
                if (!take(chunk, chunk + 1, batch)) {
                    lowerTo(firstBroken, chunk);
                    break;
                }
            }
        }
    };
    onEveryThread(threads, chunks, summarize);
    // Chunks after a broken one may have been read before it broke: they are dropped as well,
    // and from the last chunk read on the cuts fall where the rule would put them unread.
    const std::size_t broken = firstBroken.load();
    for (std::size_t chunk = broken; chunk < chunks; ++chunk) {
        cuts[chunk]
            = chunk == broken ? (chunk > 0 ? ends[chunk - 1] : 0) : qint64(chunk) * chunkBytes;
        summaries[chunk] = ChunkSummary {};
    }
    ByteText text = join(QByteArray(), cuts, summaries);
    text.m_onDemand = std::move(onDemand);
    if (firstBroken.load() != NotBroken)
        text.m_onDemand->breakAt(firstBroken.load());
    return text;
}

QString ByteText::fileName() const
{
    return m_onDemand ? m_onDemand->file->path() : QString();
}

bool ByteText::readsFrom(quint64 device, quint64 inode) const
{
    return m_onDemand && m_onDemand->file->device() == device && m_onDemand->file->inode() == inode;
}

bool ByteText::isBroken() const
{
    return m_onDemand && m_onDemand->brokenFrom.load() != NotBroken;
}

qint64 ByteText::intactLength() const
{
    if (!isBroken())
        return length();
    return m_unitStarts[std::min(m_onDemand->brokenFrom.load(), m_unitStarts.size() - 1)];
}

bool ByteText::takeBrokenNotice() const
{
    return isBroken() && !m_onDemand->noticed.exchange(true);
}

void ByteText::checkIntact() const
{
    for (std::size_t chunk = 0; isBroken() && chunk < m_onDemand->brokenFrom.load(); ++chunk)
        bytesOf(chunk);
}

ByteText::Bytes ByteText::bytesOf(std::size_t chunk) const
{
    if (!m_onDemand)
        return { reinterpret_cast<const unsigned char*>(m_bytes.constData()), 0, {} };
    Bytes bytes;
    bytes.first = m_byteStarts[chunk];
    if (chunk >= m_onDemand->brokenFrom.load())
        return bytes;
    const std::lock_guard lock(m_onDemand->lastMutex);
    if (m_onDemand->lastChunk != chunk) {
        const qint64 size = m_byteStarts[chunk + 1] - bytes.first;
        QByteArray copy(size, Qt::Uninitialized);
        if (!m_onDemand->file->read(bytes.first, size, copy.data())
            || chunkHash(copy) != m_onDemand->hashes[chunk]) {
            m_onDemand->breakAt(chunk);
            return bytes;
        }
        m_onDemand->last = std::move(copy);
        m_onDemand->lastChunk = chunk;
    }
    bytes.copy = m_onDemand->last;
    bytes.data = reinterpret_cast<const unsigned char*>(bytes.copy.constData());
    return bytes;
}

ByteText ByteText::join(
    QByteArray bytes, const std::vector<qint64>& cuts, const std::vector<ChunkSummary>& summaries)
{
    Q_ASSERT(!isUtf16(bytes));
    ByteText text;
    text.m_bytes = std::move(bytes);
    bool strict = true;
    qint64 byteCount = 0;
    qint64 utf8Units = 0;
    qint64 invalidBytes = 0;
    qint64 lineFeeds = 0;
    qint64 carriageReturns = 0;
    for (const ChunkSummary& summary : summaries) {
        strict = strict && summary.strictUtf8;
        byteCount += summary.bytes;
        utf8Units += summary.utf8Units;
        invalidBytes += summary.invalidUtf8Bytes;
        lineFeeds += summary.lineFeeds;
        carriageReturns += summary.carriageReturns;
    }
    // As the decoded path decides, from the whole file: UTF-8 unless it has more invalid bytes than
    // the valid sequences save, and one break of the other kind makes the lone ones plain
    // characters.
    const bool utf8 = strict || readsAsUtf8(byteCount, utf8Units, invalidBytes);
    text.m_encoding = utf8 ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    text.m_anyInvalid = utf8 && !strict;
    if (text.m_anyInvalid) {
        text.m_invalidChunks.resize(summaries.size());
        for (std::size_t chunk = 0; chunk < summaries.size(); ++chunk)
            text.m_invalidChunks[chunk] = !summaries[chunk].strictUtf8;
    }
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

ByteText::Character ByteText::characterAt(const Bytes& bytes, qint64 byte) const
{
    const unsigned char lead = *bytes.at(byte);
    if (m_anyInvalid && lead >= 0x80) {
        // A byte that starts no valid sequence is a character of its own, its stand-in.
        const qint64 end = bytes.copy.isNull() ? m_bytes.size() : bytes.first + bytes.copy.size();
        const int length = utf8SequenceAt(bytes.at(byte), end - byte, 0);
        return { std::max(length, 1), length == 4 ? 2 : 1, false };
    }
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
        if (lead == '\n' && bytes.crBefore(byte))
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

template <typename Fits>
void ByteText::skipBlocks(const Bytes& bytes, Walk& walk, qint64 end, Fits fits) const
{
    // Counting a block is a few operations a byte with no branch; stepping a character at a
    // time costs several times that, so it is left for the last block.
    constexpr int Block = 32;
    const bool utf8 = m_encoding == TextEncoding::Utf8;
    // A block's count takes well-formed UTF-8: a chunk with invalid bytes goes a character at a
    // time.
    if (m_anyInvalid) {
        const auto after = std::upper_bound(m_byteStarts.begin(), m_byteStarts.end(), walk.byte);
        const auto chunk = std::size_t(after - m_byteStarts.begin()) - 1;
        if (chunk < m_invalidChunks.size() && m_invalidChunks[chunk])
            return;
    }
    const int widened = m_breaks == LineBreaks::Lf ? '\n' : m_breaks == LineBreaks::Cr ? '\r' : -1;
    while (walk.byte + Block <= end) {
        const unsigned char* block = bytes.at(walk.byte);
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
            breaks += block[0] == '\n' && bytes.crBefore(walk.byte);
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
    while (utf8 && walk.byte < end && (*bytes.at(walk.byte) & 0xC0) == 0x80)
        ++walk.byte;
}

ByteText::Place ByteText::locate(qint64 position) const
{
    if (position >= length())
        return { byteCount(), 0 };
    const std::size_t chunk = chunkAtUnit(position);
    Walk walk = walkFrom(chunk);
    if (m_oneUnitPerByte[chunk] && !m_onDemand)
        return { walk.byte + position - walk.unit, 0 };
    const Bytes bytes = bytesOf(chunk);
    if (!bytes.data) // broken: a place that has no bytes of its own, unless at the chunk's start
        return { walk.byte, position - walk.unit };
    if (m_oneUnitPerByte[chunk])
        return { walk.byte + position - walk.unit, 0 };
    skipBlocks(bytes, walk, m_byteStarts[chunk + 1],
        [position](qint64 units, qint64) { return units <= position; });
    for (;;) {
        const Character character = characterAt(bytes, walk.byte);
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
    const Bytes bytes = bytesOf(chunk);
    if (!bytes.data)
        return walk.breaks;
    skipBlocks(bytes, walk, end, [position](qint64 units, qint64) { return units <= position; });
    while (walk.byte < end) {
        const Character character = characterAt(bytes, walk.byte);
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
    const Bytes bytes = bytesOf(chunk);
    if (!bytes.data)
        return walk.unit;
    skipBlocks(bytes, walk, m_byteStarts[chunk + 1],
        [breakIndex](qint64, qint64 breaks) { return breaks <= breakIndex; });
    for (;;) {
        const Character character = characterAt(bytes, walk.byte);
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
    return decodeBytes(QByteArrayView(m_bytes).sliced(from, to - from));
}

QString ByteText::decodeChunk(std::size_t chunk) const
{
    if (!m_onDemand)
        return decode(m_byteStarts[chunk], m_byteStarts[chunk + 1]);
    const Bytes bytes = bytesOf(chunk);
    const qint64 units = m_unitStarts[chunk + 1] - m_unitStarts[chunk];
    if (!bytes.data)
        return QString(units, QChar(u' '));
    return decodeBytes(bytes.copy);
}

QString ByteText::decodeBytes(QByteArrayView bytes) const
{
    QString text;
    if (m_anyInvalid) {
        // Each invalid byte as its stand-in, a byte-order mark kept.
        text = decodeUtf8(bytes);
    } else if (m_encoding == TextEncoding::Utf8) {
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
    if (m_onDemand) {
        // A chunk at a time, each checked: a range may run into a chunk that is broken.
        QString text;
        text.reserve(count);
        for (std::size_t chunk = chunkAtUnit(position); text.size() < count; ++chunk) {
            const qint64 from = std::max(position, m_unitStarts[chunk]) - m_unitStarts[chunk];
            text += QStringView(decodeChunk(chunk))
                        .sliced(from)
                        .first(std::min(count - text.size(),
                            m_unitStarts[chunk + 1] - m_unitStarts[chunk] - from));
        }
        return text;
    }
    const Place start = locate(position);
    const Place end = locate(position + count);
    const Bytes bytes = bytesOf(0);
    const qint64 to = end.byte + (end.skip > 0 ? characterAt(bytes, end.byte).bytes : 0);
    return decode(start.byte, to).mid(start.skip, count);
}

ByteText::Window ByteText::chunkAround(qint64 position) const
{
    if (length() == 0)
        return {};
    const std::size_t chunk = chunkAtUnit(std::clamp<qint64>(position, 0, length() - 1));
    return { m_unitStarts[chunk], decodeChunk(chunk) };
}

qint64 ByteText::positionOfByte(qint64 byte) const
{
    if (byte >= byteCount())
        return length();
    if (byte <= 0)
        return 0;
    const auto after = std::upper_bound(m_byteStarts.begin(), m_byteStarts.end(), byte);
    const auto chunk = std::size_t(after - m_byteStarts.begin()) - 1;
    const Bytes bytes = bytesOf(chunk);
    if (!bytes.data)
        return m_unitStarts[chunk];
    Walk walk = walkFrom(chunk);
    skipBlocks(bytes, walk, byte, [](qint64, qint64) { return true; });
    // The blocks may end inside the character holding `byte`, whose units they counted: its
    // start is then behind.
    if (m_encoding == TextEncoding::Utf8 && walk.byte == byte && (*bytes.at(byte) & 0xC0) == 0x80) {
        qint64 lead = byte;
        while (lead > m_byteStarts[chunk] && (*bytes.at(lead) & 0xC0) == 0x80)
            --lead;
        return walk.unit - characterAt(bytes, lead).units;
    }
    for (;;) {
        const Character character = characterAt(bytes, walk.byte);
        if (walk.byte + character.bytes > byte)
            return walk.unit;
        walk.unit += character.units;
        walk.byte += character.bytes;
    }
}

std::optional<ByteText::ByteRange> ByteText::fileByteRange(qint64 position, qint64 count) const
{
    position = std::clamp<qint64>(position, 0, length());
    count = std::clamp<qint64>(count, 0, length() - position);
    const Place start = locate(position);
    const Place end = locate(position + count);
    if (start.skip > 0 || end.skip > 0)
        return std::nullopt;
    return ByteRange { start.byte, end.byte };
}

std::optional<qint64> ByteText::fileByteCount(qint64 position, qint64 count) const
{
    const std::optional<ByteRange> range = fileByteRange(position, count);
    return range ? std::optional<qint64>(range->end - range->start) : std::nullopt;
}

bool ByteText::startsWith(QByteArrayView bytes) const
{
    if (bytes.size() > byteCount())
        return false;
    if (!m_onDemand)
        return QByteArrayView(m_bytes).startsWith(bytes);
    QByteArray copy(bytes.size(), Qt::Uninitialized);
    return m_onDemand->file->read(0, bytes.size(), copy.data()) && copy == bytes;
}

std::optional<QByteArray> ByteText::fileBytes(qint64 position, qint64 count) const
{
    position = std::clamp<qint64>(position, 0, length());
    count = std::clamp<qint64>(count, 0, length() - position);
    const std::optional<ByteRange> range = fileByteRange(position, count);
    if (!range)
        return std::nullopt;
    if (!m_onDemand)
        return QByteArray::fromRawData(
            m_bytes.constData() + range->start, range->end - range->start);
    if (count > 0 && isBroken() && position + count > intactLength())
        return std::nullopt;
    // Chunks that broke while the text was indexed hold none of its characters.
    const qint64 endByte = std::min(
        range->end, m_byteStarts[std::min(m_onDemand->brokenFrom.load(), m_byteStarts.size() - 1)]);
    QByteArray bytes;
    bytes.reserve(endByte - range->start);
    for (std::size_t chunk
         = std::size_t(std::upper_bound(m_byteStarts.begin(), m_byteStarts.end(), range->start)
               - m_byteStarts.begin())
             - 1;
         chunk + 1 < m_byteStarts.size() && m_byteStarts[chunk] < endByte; ++chunk) {
        const Bytes checked = bytesOf(chunk);
        if (!checked.data)
            return std::nullopt;
        const qint64 from = std::max(range->start, m_byteStarts[chunk]);
        const qint64 to = std::min(endByte, m_byteStarts[chunk + 1]);
        bytes.append(reinterpret_cast<const char*>(checked.at(from)), to - from);
    }
    return bytes;
}

} // namespace quillet
