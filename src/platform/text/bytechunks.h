#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <vector>

namespace quillet {

// What one chunk of a file's bytes holds, counted without knowing yet what the whole file turns
// out to be: whether it is UTF-8 and which line breaks it uses are only known once every chunk
// has been seen, so each chunk carries what either answer needs.
// The lines of a chunk for one reading of its bytes, in UTF-16 units with each break as two: a
// line that crosses cuts is the tail of one chunk, whole chunks without a break and the head of a
// later chunk, joined once the reading is known.
struct ChunkLines
{
    // Before the first break, or the whole chunk when it has none.
    qint64 head = 0;
    // After the last break.
    qint64 tail = 0;
    // The longest line from one break of the chunk to the next, that break included (0 with
    // fewer than two breaks), and which of the chunk's breaks ends it, the first being 0.
    qint64 longest = 0;
    qint64 longestBreak = 0;
};

// A chunk's lines read as UTF-8 and as one unit a byte (Windows-1252).
struct ChunkLineReadings
{
    ChunkLines asUtf8;
    ChunkLines asBytes;
};

struct ChunkSummary
{
    qint64 bytes = 0;
    // UTF-16 units of the chunk read as UTF-8, each invalid byte as one; as Windows-1252 it is one
    // unit a byte.
    qint64 utf8Units = 0;
    qint64 lineFeeds = 0;
    qint64 carriageReturns = 0;
    qint64 crLfPairs = 0;
    bool strictUtf8 = true;
    // Bytes that start no valid sequence, which UTF-8 reads as stand-ins: with the units, what
    // decides whether the file reads as UTF-8 (readsAsUtf8).
    qint64 invalidUtf8Bytes = 0;
    // With a break at every LF, CR and CR LF, as an LF or a CR file has them (such a file holds
    // only the one kind), and with a break at CR LF pairs only, the lone ones being characters.
    ChunkLineReadings anyBreaks;
    ChunkLineReadings pairedBreaks;
};

// Where the chunks of `bytes` start, about `chunkBytes` apart, and the end of the bytes last. No
// cut falls inside a valid UTF-8 sequence, even among invalid bytes, or between a CR and its LF,
// so each chunk decodes and counts its breaks on its own as it would in the whole.
std::vector<qint64> chunkCuts(QByteArrayView bytes, qint64 chunkBytes);

// The cut rule looks no further than this on either side of where a cut would fall.
inline constexpr qint64 ChunkCutReach = 4;

// Chunks longer than this are cut apart at once: each cut depends only on the bytes around it.
inline constexpr qint64 ChunksCutApartOver = 2 * ChunkCutReach;
// The cut near `at` (a multiple of chunkBytes, for chunks of more than ChunksCutApartOver bytes)
// from `around`, the bytes from `from` on, holding ChunkCutReach bytes before `at` and as many
// after it as the text has.
qint64 chunkCutNear(qint64 at, QByteArrayView around, qint64 from);

ChunkSummary summarizeChunk(QByteArrayView chunk);

// Summarises chunks [first, last) of `bytes` cut at `cuts` into the same places of `summaries`.
// Ranges that do not overlap can run on threads of their own.
void summarizeChunks(QByteArrayView bytes, const std::vector<qint64>& cuts, std::size_t first,
    std::size_t last, std::vector<ChunkSummary>& summaries);

} // namespace quillet
