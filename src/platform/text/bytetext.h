#pragma once

#include "platform/files/documentcodec.h"
#include "platform/files/linebreaks.h"
#include "platform/text/bytechunks.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace quillet {

class FileSource;

// A file's text held as the file's own bytes, UTF-8 or Windows-1252 with LF, CR or CR LF breaks,
// never decoded as a whole. UTF-8 may hold a few invalid bytes, each read as its stand-in
// (documentcodec.h), one unit a byte. Positions are what the document sees: UTF-16 units of the
// text with each line break as a CR LF pair, as if the file had been decoded and its breaks
// converted on open. An index over chunks of about 64 KiB finds a position or a line in O(log n)
// plus one chunk's scan, and only the ranges asked for are decoded.
//
// The bytes are in memory, or read from the file on demand (see index): then every read takes a
// chunk with pread and checks it against the hash made while indexing, and a chunk that can no
// longer be read as it was, because another program shortened or rewrote the file, breaks the
// text from that chunk on. Its characters then read as blanks and its file bytes as nothing,
// never as bytes the file did not hold when it was indexed, and BrokenTexts hears of it once.
//
// A UTF-16 file, with a byte-order mark or without, is not taken: its bytes already are the units
// of its text, so decoding it costs no more memory than holding it, and it keeps the decoded path.
class ByteText
{
public:
    static constexpr qint64 DefaultChunkBytes = 64 * 1024;

    ByteText() = default;

    // Whether decodeDocument would read `bytes` as UTF-16, which this text leaves to it.
    static bool isUtf16(QByteArrayView bytes);

    // Cuts `bytes` into chunks, summarises them on `threads` threads and joins the summaries.
    static ByteText index(QByteArray bytes, int threads = 1, qint64 chunkBytes = DefaultChunkBytes);
    // The same for a file read on demand, which lives as long as any copy of the text: each chunk
    // is read once to index it, and again whenever it is read.
    static ByteText index(std::shared_ptr<const FileSource> file, int threads = 1,
        qint64 chunkBytes = DefaultChunkBytes);
    // The text of `bytes` from chunk summaries made elsewhere, one for each chunk between `cuts`.
    static ByteText join(QByteArray bytes, const std::vector<qint64>& cuts,
        const std::vector<ChunkSummary>& summaries);

    TextEncoding encoding() const { return m_encoding; }
    LineBreaks breaks() const { return m_breaks; }
    // The bytes when held in memory; empty when read on demand.
    const QByteArray& bytes() const { return m_bytes; }
    // How many bytes were indexed, however they are held.
    qint64 byteCount() const { return m_byteStarts.back(); }
    // Whether the bytes are read from the file on demand rather than held in memory.
    bool readsOnDemand() const { return m_onDemand != nullptr; }
    // Whether the bytes are read on demand from the file with this device and inode, which then
    // gives whatever is written into that file.
    bool readsFrom(quint64 device, quint64 inode) const;
    // The name the file read on demand was opened by; empty when the bytes are in memory.
    QString fileName() const;
    // Whether part of a file read on demand could no longer be read as it was indexed.
    bool isBroken() const;
    // The length of the text before its first broken chunk: all of it, unless broken.
    qint64 intactLength() const;
    // True for the first caller after the text broke, so that the user is told once.
    bool takeBrokenNotice() const;
    // Reads and checks every chunk before the first broken one, so that intactLength() is all
    // that can still be read: a change found in one place may reach further than that place.
    void checkIntact() const;

    qint64 length() const { return m_unitStarts.back(); }
    qint64 lineCount() const { return m_breakStarts.back() + 1; }
    // The line holding `position`, clamped to the text; a position inside a line break is on the
    // line the break ends.
    qint64 lineOf(qint64 position) const;
    // Where a line starts, after the break before it; lineCount() gives the length.
    qint64 lineStart(qint64 line) const;

    // The lines whose break lies in one chunk: a run of whole lines whose count, places and longest
    // line are known without reading them. The last line of the text has no break and is in none.
    struct LineGroup
    {
        qint64 firstLine = 0;
        qint64 lines = 0;
        qint64 start = 0; // where the first line starts
        qint64 end = 0; // where the line after the last starts
        qint64 longest = 0; // the longest line, its break included
        qint64 longestLine = 0; // the first line of that length
    };
    // The group that holds the break ending `line`, which is not the last line.
    LineGroup lineGroupOf(qint64 line) const;

    // The document's characters of [position, position + count), clamped to the text, with each
    // line break as CR LF.
    QString mid(qint64 position, qint64 count) const;
    // The file's own bytes for [position, position + count), for writing an unchanged range as it
    // came; nothing when either end falls inside a line break shown as CR LF or between the two
    // units of a surrogate pair, which have no bytes of their own, or when the range is broken.
    // Not copied when in memory; a checked copy when read on demand, so ask for a few chunks at a
    // time.
    std::optional<QByteArray> fileBytes(qint64 position, qint64 count) const;
    // How many of the file's bytes fileBytes() would give, without reading them.
    std::optional<qint64> fileByteCount(qint64 position, qint64 count) const;
    // Whether the file's bytes start with `bytes`, checked when read on demand.
    bool startsWith(QByteArrayView bytes) const;

    // The characters of the chunk holding `position` (clamped to the text), which decode on their
    // own, and where they start: a cheap window for reading characters one by one.
    struct Window
    {
        qint64 start = 0;
        QString characters;
    };
    Window chunkAround(qint64 position) const;

    // The first byte of the character holding `position`, and the position where the character
    // holding `byte` starts: a place in the file that keeps its meaning if the file's text is
    // read another way.
    qint64 byteOf(qint64 position) const { return locate(position).byte; }
    qint64 positionOfByte(qint64 byte) const;

private:
    // Where a position falls: the first byte of the character holding it, and how many of that
    // character's units come before the position (1 inside a break shown as CR LF or a pair).
    struct Place
    {
        qint64 byte;
        qint64 skip;
    };

    // Where a walk through a chunk has got to: a byte, and the units and breaks before it.
    struct Walk
    {
        qint64 byte;
        qint64 unit;
        qint64 breaks;
    };
    Walk walkFrom(std::size_t chunk) const;

    // Bytes to read by their place in the file: all of them when held in memory, one chunk's
    // checked copy when read on demand; no data when that chunk is broken.
    struct Bytes
    {
        const unsigned char* data = nullptr;
        qint64 first = 0;
        QByteArray copy;
        const unsigned char* at(qint64 byte) const { return data + (byte - first); }
        // Whether the byte before `byte` is a CR; a chunk never starts between a CR and its LF.
        bool crBefore(qint64 byte) const { return byte > first && *at(byte - 1) == '\r'; }
    };
    Bytes bytesOf(std::size_t chunk) const;
    QString decodeChunk(std::size_t chunk) const;
    QString decodeBytes(QByteArrayView bytes) const;
    // Moves `walk` on a block of bytes at a time, up to `end`, while `fits(units, breaks)` holds
    // for the units and breaks after the block; then onto the start of the next character.
    template <typename Fits>
    void skipBlocks(const Bytes& bytes, Walk& walk, qint64 end, Fits fits) const;

    Place locate(qint64 position) const;
    // The bytes of [position, position + count), clamped to the text; nothing when an end falls
    // inside a character shown as two units.
    struct ByteRange
    {
        qint64 start;
        qint64 end;
    };
    std::optional<ByteRange> fileByteRange(qint64 position, qint64 count) const;
    std::size_t chunkAtUnit(qint64 position) const;
    // The bytes and units of the character at `byte`, and whether a line break ends with it.
    struct Character
    {
        int bytes;
        int units;
        bool endsBreak;
    };
    Character characterAt(const Bytes& bytes, qint64 byte) const;
    QString decode(qint64 from, qint64 to) const;

    QByteArray m_bytes;
    TextEncoding m_encoding = TextEncoding::Utf8;
    LineBreaks m_breaks = LineBreaks::CrLf;
    // For each chunk and the end: its first byte, the units and the breaks before it.
    std::vector<qint64> m_byteStarts { 0 };
    std::vector<qint64> m_unitStarts { 0 };
    std::vector<qint64> m_breakStarts { 0 };
    std::vector<bool> m_oneUnitPerByte;
    // Whether the UTF-8 holds bytes that start no valid sequence, each read as its stand-in, and
    // which chunks hold them: those are read a character at a time.
    bool m_anyInvalid = false;
    std::vector<bool> m_invalidChunks;
    // The file, the chunks' hashes and where the text broke, shared by every copy; none when the
    // bytes are in memory.
    struct OnDemand;
    std::shared_ptr<OnDemand> m_onDemand;
    // For each chunk: the longest line whose break it holds and the first line of that length
    // (-1 without a break), and where the line after its last break starts.
    struct ChunkLineFacts
    {
        qint64 longest;
        qint64 longestLine;
        qint64 nextLineStart;
    };
    std::vector<ChunkLineFacts> m_lineFacts;
};

} // namespace quillet
