#include "platform/text/bytechunks.h"

#include "platform/files/documentcodec.h"

#include <algorithm>
#include <cstring>

namespace quillet {

namespace {

bool isContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// A cut at `at` moved back onto the start of its UTF-8 sequence or its CR LF pair; nothing when
// that would reach `after`, the cut before it.
qint64 cutBackFrom(const char* data, qint64 at, qint64 after)
{
    qint64 cut = at;
    // A sequence is at most four bytes: a longer run of continuation bytes is no UTF-8 anyway.
    while (cut > at - 3 && cut > after && isContinuation(data[cut]))
        --cut;
    if (cut > after && data[cut - 1] == '\r' && data[cut] == '\n')
        --cut;
    return cut;
}

qint64 cutForwardFrom(const char* data, qint64 at, qint64 size)
{
    qint64 cut = at;
    while (cut < at + 3 && cut < size && isContinuation(data[cut]))
        ++cut;
    if (cut < size && data[cut - 1] == '\r' && data[cut] == '\n')
        ++cut;
    return cut;
}

// Sixteen bytes at a time, in the compiler's portable vectors: every target has them, and they
// count a chunk several times faster than a byte at a time.
typedef signed char Bytes16 __attribute__((vector_size(16)));

Bytes16 load(const char* at)
{
    Bytes16 vector;
    std::memcpy(&vector, at, sizeof vector);
    return vector;
}

qint64 sumLanes(Bytes16 counts)
{
    qint64 sum = 0;
    for (int lane = 0; lane < 16; ++lane)
        sum += static_cast<unsigned char>(counts[lane]);
    return sum;
}

// UTF-16 units of `size` bytes read as UTF-8: one a sequence, two for a four-byte one. Eight bytes
// at a time, the bytes that add or take a unit marked by their top bit and summed by a multiply.
qint64 utf8UnitsOf(const char* data, qint64 size)
{
    constexpr quint64 High = 0x8080808080808080ull;
    constexpr quint64 Ones = 0x0101010101010101ull;
    qint64 follows = 0;
    qint64 leads = 0;
    qint64 at = 0;
    for (; at + 8 <= size; at += 8) {
        quint64 word;
        std::memcpy(&word, data + at, sizeof word);
        if ((word & High) == 0)
            continue;
        const quint64 continuation = word & ~(word << 1) & High; // 10xxxxxx
        const quint64 fourByteLead = word & (word << 1) & (word << 2) & (word << 3) & High;
        follows += qint64(((continuation >> 7) * Ones) >> 56);
        leads += qint64(((fourByteLead >> 7) * Ones) >> 56);
    }
    for (; at < size; ++at) {
        const auto byte = static_cast<unsigned char>(data[at]);
        follows += (byte & 0xC0) == 0x80;
        leads += byte >= 0xF0;
    }
    return size - follows + leads;
}

// Where a break starts and the byte after it.
struct Break
{
    qint64 at;
    qint64 after;
};

// The chunk's lines in both encodings, with breaks where `nextBreak(from)` finds them (one at or
// after `from`, or `size` for none).
template <typename NextBreak>
ChunkLineReadings linesOf(const char* data, qint64 size, bool ascii, NextBreak nextBreak)
{
    ChunkLineReadings readings;
    ChunkLines& utf8 = readings.asUtf8;
    ChunkLines& bytes = readings.asBytes;
    qint64 start = 0;
    for (qint64 index = 0;; ++index) {
        const Break found = nextBreak(start);
        const qint64 byteCount = found.at - start;
        const qint64 unitCount = ascii ? byteCount : utf8UnitsOf(data + start, byteCount);
        if (index == 0) {
            utf8.head = unitCount;
            bytes.head = byteCount;
        } else if (found.at < size) {
            if (unitCount + 2 > utf8.longest) {
                utf8.longest = unitCount + 2;
                utf8.longestBreak = index;
            }
            if (byteCount + 2 > bytes.longest) {
                bytes.longest = byteCount + 2;
                bytes.longestBreak = index;
            }
        }
        if (found.at >= size) {
            utf8.tail = unitCount;
            bytes.tail = byteCount;
            return readings;
        }
        start = found.after;
    }
}

ChunkLineReadings linesOf(const char* data, qint64 size, bool ascii, char separator)
{
    return linesOf(data, size, ascii, [=](qint64 from) {
        const void* found = std::memchr(data + from, separator, std::size_t(size - from));
        const qint64 at = found ? static_cast<const char*>(found) - data : size;
        return Break { at, at + 1 };
    });
}

// Fills in the summary's lines: memchr finds the breaks of a chunk with one kind of break, a byte
// at a time is left for chunks that mix them.
void summarizeLines(const char* data, qint64 size, bool ascii, ChunkSummary& summary)
{
    const qint64 pairs = summary.crLfPairs;
    const bool onlyPairs = summary.lineFeeds == pairs && summary.carriageReturns == pairs;
    if (summary.carriageReturns == 0) {
        summary.anyBreaks = linesOf(data, size, ascii, '\n');
    } else if (summary.lineFeeds == 0) {
        summary.anyBreaks = linesOf(data, size, ascii, '\r');
    } else if (onlyPairs) {
        // No cut falls between a CR and its LF, so each LF has its CR in the chunk.
        summary.anyBreaks = linesOf(data, size, ascii, [=](qint64 from) {
            const void* found = std::memchr(data + from, '\n', std::size_t(size - from));
            const qint64 at = found ? static_cast<const char*>(found) - data : size + 1;
            return Break { at - 1, at + 1 };
        });
    } else {
        summary.anyBreaks = linesOf(data, size, ascii, [=](qint64 from) {
            qint64 at = from;
            while (at < size && data[at] != '\n' && data[at] != '\r')
                ++at;
            const bool pair = at + 1 < size && data[at] == '\r' && data[at + 1] == '\n';
            return Break { at, at + (pair ? 2 : 1) };
        });
    }
    if (onlyPairs) {
        summary.pairedBreaks = summary.anyBreaks;
    } else if (pairs == 0) {
        // No break at all in this reading.
        summary.pairedBreaks = linesOf(data, size, ascii, [=](qint64) {
            return Break { size, size };
        });
    } else {
        summary.pairedBreaks = linesOf(data, size, ascii, [=](qint64 from) {
            qint64 at = from;
            while (at + 1 < size && !(data[at] == '\r' && data[at + 1] == '\n'))
                ++at;
            return at + 1 < size ? Break { at, at + 2 } : Break { size, size };
        });
    }
}

} // namespace

std::vector<qint64> chunkCuts(QByteArrayView bytes, qint64 chunkBytes)
{
    const char* data = bytes.data();
    const qint64 size = bytes.size();
    chunkBytes = std::max<qint64>(chunkBytes, 1);
    std::vector<qint64> cuts { 0 };
    cuts.reserve(std::size_t(size / chunkBytes + 2));
    qint64 last = 0;
    while (size - last > chunkBytes) {
        qint64 cut = cutBackFrom(data, last + chunkBytes, last);
        if (cut <= last)
            cut = cutForwardFrom(data, last + chunkBytes, size);
        if (cut >= size)
            break;
        cuts.push_back(cut);
        last = cut;
    }
    if (size > 0)
        cuts.push_back(size);
    return cuts;
}

ChunkSummary summarizeChunk(QByteArrayView chunk)
{
    const char* data = chunk.data();
    const qint64 size = chunk.size();
    ChunkSummary summary;
    summary.bytes = size;
    qint64 continuations = 0;
    qint64 fourByteLeads = 0;
    bool ascii = true;

    // A lane's count is a byte: each round of at most 255 blocks is added up before it wraps.
    // The CR LF test looks one byte ahead, so the blocks stop a byte short of the end.
    const Bytes16 lineFeed = Bytes16 {} + '\n';
    const Bytes16 carriageReturn = Bytes16 {} + '\r';
    const Bytes16 continuationBelow = Bytes16 {} - 64; // 0x80-0xBF as signed bytes
    const Bytes16 fourByteFrom = Bytes16 {} - 16; // 0xF0-0xFF
    const Bytes16 zero {};
    qint64 at = 0;
    while (at + 17 <= size) {
        Bytes16 feeds {};
        Bytes16 returns {};
        Bytes16 pairs {};
        Bytes16 follows {};
        Bytes16 leads {};
        Bytes16 high {};
        for (int round = 0; round < 255 && at + 17 <= size; ++round, at += 16) {
            const Bytes16 block = load(data + at);
            const Bytes16 next = load(data + at + 1);
            const Bytes16 isReturn = block == carriageReturn;
            feeds -= block == lineFeed;
            returns -= isReturn;
            pairs -= isReturn & (next == lineFeed);
            follows -= block < continuationBelow;
            leads -= (block >= fourByteFrom) & (block < zero);
            high |= block;
        }
        summary.lineFeeds += sumLanes(feeds);
        summary.carriageReturns += sumLanes(returns);
        summary.crLfPairs += sumLanes(pairs);
        continuations += sumLanes(follows);
        fourByteLeads += sumLanes(leads);
        for (int lane = 0; lane < 16; ++lane)
            ascii = ascii && high[lane] >= 0;
    }
    for (; at < size; ++at) {
        const auto byte = static_cast<unsigned char>(data[at]);
        summary.lineFeeds += byte == '\n';
        summary.carriageReturns += byte == '\r';
        summary.crLfPairs += byte == '\r' && at + 1 < size && data[at + 1] == '\n';
        continuations += (byte & 0xC0) == 0x80;
        fourByteLeads += byte >= 0xF0;
        ascii = ascii && byte < 0x80;
    }
    // In well-formed UTF-8 each sequence is one unit, or two (a surrogate pair) from four bytes.
    summary.utf8Units = size - continuations + fourByteLeads;
    summary.strictUtf8 = ascii || isStrictUtf8(chunk);
    summarizeLines(data, size, ascii, summary);
    return summary;
}

void summarizeChunks(QByteArrayView bytes, const std::vector<qint64>& cuts, std::size_t first,
    std::size_t last, std::vector<ChunkSummary>& summaries)
{
    for (std::size_t chunk = first; chunk < last; ++chunk)
        summaries[chunk] = summarizeChunk(bytes.sliced(cuts[chunk], cuts[chunk + 1] - cuts[chunk]));
}

} // namespace quillet
