#include "platform/text/bytechunks.h"

#include "platform/files/documentcodec.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillet {

namespace {

bool isContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// A cut at `at` moved back onto the start of its UTF-8 sequence or its CR LF pair; nothing when
// that would reach `after`, the cut before it. `byteAt` reads no further than three bytes back.
template <typename ByteAt> qint64 cutBackFrom(const ByteAt& byteAt, qint64 at, qint64 after)
{
    qint64 cut = at;
    // A sequence is at most four bytes: a longer run of continuation bytes is no UTF-8 anyway.
    while (cut > at - 3 && cut > after && isContinuation(byteAt(cut)))
        --cut;
    // Four continuation bytes up to `at`: no valid sequence reaches from before them to `at`, so
    // the cut stays there. Moved back only three, it could cut a four-byte sequence that a stray
    // byte follows, which the chunks would read otherwise than the whole file.
    if (cut == at - 3 && cut > after && isContinuation(byteAt(cut)))
        cut = at;
    if (cut > after && byteAt(cut - 1) == '\r' && byteAt(cut) == '\n')
        --cut;
    return cut;
}

template <typename ByteAt> qint64 cutForwardFrom(const ByteAt& byteAt, qint64 at, qint64 size)
{
    qint64 cut = at;
    while (cut < at + 3 && cut < size && isContinuation(byteAt(cut)))
        ++cut;
    if (cut < size && byteAt(cut - 1) == '\r' && byteAt(cut) == '\n')
        ++cut;
    return cut;
}

// Sixteen bytes at a time, in the compiler's portable vectors: every target has them, and they
// count a chunk several times faster than a byte at a time.
typedef signed char Bytes16 __attribute__((vector_size(16)));
// Counts per lane: unsigned, so that a lane that reaches 255 wraps as defined.
typedef unsigned char Counts16 __attribute__((vector_size(16)));

Bytes16 load(const char* at)
{
    Bytes16 vector;
    std::memcpy(&vector, at, sizeof vector);
    return vector;
}

qint64 sumLanes(Counts16 counts)
{
    qint64 sum = 0;
    for (int lane = 0; lane < 16; ++lane)
        sum += counts[lane];
    return sum;
}

// A comparison's lanes are -1 where it holds: taken away from a count, they add one.
Counts16 ones(Bytes16 mask)
{
    return reinterpret_cast<Counts16&>(mask);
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

// The lines of a chunk in both encodings, told where each break starts and ends, in order.
class LineTally
{
public:
    LineTally(const char* data, bool ascii, bool strict)
        : m_data(data)
        , m_ascii(ascii)
        , m_strict(strict)
    { }

    void lineBreak(qint64 at, qint64 after)
    {
        const qint64 bytes = at - m_start;
        const qint64 units = unitsOf(bytes);
        ChunkLines& utf8 = m_readings.asUtf8;
        ChunkLines& oneByte = m_readings.asBytes;
        if (m_breaks == 0) {
            utf8.head = units;
            oneByte.head = bytes;
        } else {
            if (units + 2 > utf8.longest) {
                utf8.longest = units + 2;
                utf8.longestBreak = m_breaks;
            }
            if (bytes + 2 > oneByte.longest) {
                oneByte.longest = bytes + 2;
                oneByte.longestBreak = m_breaks;
            }
        }
        ++m_breaks;
        m_start = after;
    }

    ChunkLineReadings finish(qint64 size)
    {
        const qint64 bytes = size - m_start;
        const qint64 units = unitsOf(bytes);
        m_readings.asUtf8.tail = units;
        m_readings.asBytes.tail = bytes;
        if (m_breaks == 0) {
            m_readings.asUtf8.head = units;
            m_readings.asBytes.head = bytes;
        }
        return m_readings;
    }

private:
    qint64 unitsOf(qint64 bytes) const
    {
        if (m_ascii)
            return bytes;
        // A line of a chunk that is no strict UTF-8 reads as the chunk does: no valid sequence
        // holds a line break, so the lines' units add up to the chunk's.
        return m_strict ? utf8UnitsOf(m_data + m_start, bytes)
                        : tallyUtf8(QByteArrayView(m_data + m_start, bytes)).units;
    }

    const char* m_data;
    bool m_ascii;
    bool m_strict;
    qint64 m_start = 0;
    qint64 m_breaks = 0;
    ChunkLineReadings m_readings;
};

// Calls found(at) for each byte of `data` that `matches(block, next)` marks, in order: the
// bytes are compared 64 at a time (each block of 16 with the 16 after its first byte at hand) and
// the matches taken from a bit mask, for the many short lines of a large file. `single(at)` says
// the same of one byte, for the rest.
template <typename Matches, typename Single, typename Found>
void forEachMarked(const char* data, qint64 size, Matches matches, Single single, Found found)
{
    qint64 at = 0;
#if defined(__SSE2__)
    const auto mask = [&](qint64 from) {
        const auto* block = reinterpret_cast<const __m128i*>(data + from);
        const auto* next = reinterpret_cast<const __m128i*>(data + from + 1);
        return quint64(
            unsigned(_mm_movemask_epi8(matches(_mm_loadu_si128(block), _mm_loadu_si128(next)))));
    };
    for (; at + 65 <= size; at += 64) {
        quint64 marked = mask(at) | mask(at + 16) << 16 | mask(at + 32) << 32 | mask(at + 48) << 48;
        for (; marked != 0; marked &= marked - 1)
            found(at + __builtin_ctzll(marked));
    }
#else
    Q_UNUSED(matches);
#endif
    for (; at < size; ++at) {
        if (single(at))
            found(at);
    }
}

// Each byte that is `wanted`.
template <typename Found> void forEachByte(const char* data, qint64 size, char wanted, Found found)
{
#if defined(__SSE2__)
    const __m128i pattern = _mm_set1_epi8(wanted);
    const auto matches = [&](__m128i block, __m128i) { return _mm_cmpeq_epi8(block, pattern); };
#else
    const auto matches = [] {};
#endif
    forEachMarked(
        data, size, matches, [&](qint64 at) { return data[at] == wanted; }, found);
}

// Each LF, and each CR without an LF after it: one byte for every break of either reading.
template <typename Found> void forEachLineEnd(const char* data, qint64 size, Found found)
{
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const auto matches = [&](__m128i block, __m128i next) {
        return _mm_or_si128(_mm_cmpeq_epi8(block, lineFeed),
            _mm_andnot_si128(
                _mm_cmpeq_epi8(next, lineFeed), _mm_cmpeq_epi8(block, carriageReturn)));
    };
#else
    const auto matches = [] {};
#endif
    forEachMarked(
        data, size, matches,
        [&](qint64 at) {
            return data[at] == '\n'
                || (data[at] == '\r' && (at + 1 == size || data[at + 1] != '\n'));
        },
        found);
}

// The lines of an ASCII chunk with one kind of break, the usual case, found by that byte, its
// first `before` bytes being part of the break (the CR of a CR LF). Kept in locals: the tally's
// fields would be stored and loaded again for each line, as any char may alias them.
ChunkLineReadings asciiLinesOf(const char* data, qint64 size, char separator, int before)
{
    qint64 start = 0;
    qint64 breaks = 0;
    qint64 head = 0;
    qint64 longest = 0;
    qint64 longestBreak = 0;
    forEachByte(data, size, separator, [&](qint64 at) {
        const qint64 length = at - before - start;
        if (breaks == 0) {
            head = length;
        } else if (length + 2 > longest) {
            longest = length + 2;
            longestBreak = breaks;
        }
        ++breaks;
        start = at + 1;
    });
    const ChunkLines lines { breaks == 0 ? size : head, size - start, longest, longestBreak };
    return { lines, lines };
}

// Fills in the summary's lines. A chunk with one kind of break, the usual case, is searched for
// the byte that ends each break; a chunk that mixes them, for its LFs and lone CRs.
void summarizeLines(const char* data, qint64 size, bool ascii, ChunkSummary& summary)
{
    const qint64 pairs = summary.crLfPairs;
    const bool onlyPairs = summary.lineFeeds == pairs && summary.carriageReturns == pairs;
    const bool oneKind = summary.carriageReturns == 0 || summary.lineFeeds == 0;
    if (oneKind || onlyPairs) {
        const char ending = summary.lineFeeds > 0 ? '\n' : '\r';
        // No cut falls between a CR and its LF, so a pair's CR is in the chunk with its LF.
        const int before = oneKind ? 0 : 1;
        if (ascii) {
            summary.anyBreaks = asciiLinesOf(data, size, ending, before);
        } else {
            LineTally any(data, ascii, summary.strictUtf8);
            forEachByte(data, size, ending, [&](qint64 at) { any.lineBreak(at - before, at + 1); });
            summary.anyBreaks = any.finish(size);
        }
        // Only CR LF pairs, or not one break in this reading.
        summary.pairedBreaks = onlyPairs ? summary.anyBreaks
                                         : ChunkLineReadings {
                                               { summary.utf8Units, summary.utf8Units, 0, 0 },
                                               { size, size, 0, 0 },
                                           };
        return;
    }
    LineTally any(data, ascii, summary.strictUtf8);
    LineTally paired(data, ascii, summary.strictUtf8);
    forEachLineEnd(data, size, [&](qint64 at) {
        if (data[at] == '\n' && at > 0 && data[at - 1] == '\r') {
            any.lineBreak(at - 1, at + 1);
            paired.lineBreak(at - 1, at + 1);
        } else {
            any.lineBreak(at, at + 1);
        }
    });
    summary.anyBreaks = any.finish(size);
    summary.pairedBreaks = paired.finish(size);
}

} // namespace

std::vector<qint64> chunkCuts(QByteArrayView bytes, qint64 chunkBytes)
{
    const qint64 size = bytes.size();
    const auto byteAt = [&bytes](qint64 byte) { return bytes[byte]; };
    chunkBytes = std::max<qint64>(chunkBytes, 1);
    std::vector<qint64> cuts { 0 };
    cuts.reserve(std::size_t(size / chunkBytes + 2));
    qint64 last = 0;
    // Cuts fall near multiples of chunkBytes, not chunkBytes after the cut before: each one then
    // depends only on the bytes around it, and parts of a file can be cut apart at once.
    for (qint64 at = chunkBytes; at < size; at += chunkBytes) {
        if (at <= last)
            continue; // a cut moved forward past this one: only with chunks of a few bytes
        qint64 cut = cutBackFrom(byteAt, at, last);
        if (cut <= last)
            cut = cutForwardFrom(byteAt, at, size);
        if (cut >= size)
            break;
        cuts.push_back(cut);
        last = cut;
    }
    if (size > 0)
        cuts.push_back(size);
    return cuts;
}

qint64 chunkCutNear(qint64 at, QByteArrayView around, qint64 from)
{
    const auto byteAt = [&](qint64 byte) { return around[byte - from]; };
    return cutBackFrom(byteAt, at, std::max<qint64>(at - ChunkCutReach, 0));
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
        Counts16 feeds {};
        Counts16 returns {};
        Counts16 pairs {};
        Counts16 follows {};
        Counts16 leads {};
        Bytes16 high {};
        for (int round = 0; round < 255 && at + 17 <= size; ++round, at += 16) {
            const Bytes16 block = load(data + at);
            const Bytes16 next = load(data + at + 1);
            const Bytes16 isReturn = block == carriageReturn;
            feeds -= ones(block == lineFeed);
            returns -= ones(isReturn);
            pairs -= ones(isReturn & (next == lineFeed));
            follows -= ones(block < continuationBelow);
            leads -= ones((block >= fourByteFrom) & (block < zero));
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
    if (!summary.strictUtf8) {
        // Read as the codec reads UTF-8 that holds invalid bytes, one unit each.
        const Utf8Tally tally = tallyUtf8(chunk);
        summary.utf8Units = tally.units;
        summary.invalidUtf8Bytes = tally.invalidBytes;
    }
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
