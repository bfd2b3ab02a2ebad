#include "recoveryjournal.h"

#include "platform/files/filenames.h"
#include "platform/files/filereader.h"
#include "platform/files/memoryroom.h"
#include "platform/text/bytetext.h"
#include "platform/text/chunkhash.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace quillet {

namespace {

// How much of a file is read at a time where it is read through.
constexpr qint64 SliceBytes = 1024 * 1024;
// Blocks of about a megabyte: the rule of 20 bits.
constexpr int LeastCutBits = 20;
// A journal of a file of any size names about this many blocks at most.
constexpr qint64 MostBlocks = 1024;
// How much of the original's text is decoded at a time where it is kept as characters.
constexpr qint64 BlockUnits = 64 * 1024;

// The size of the cut rule for a file of `size` bytes: blocks of about a megabyte, larger for a
// file of more than a gigabyte.
int cutBitsFor(qint64 size)
{
    int bits = LeastCutBits;
    while (bits < MaxCutBits && (size >> bits) > MostBlocks)
        ++bits;
    return bits;
}

// One fixed random number for each byte value, for the rolling hash. They belong to the copy's
// format: a journal's blocks are found again only by the numbers they were cut by.
constexpr std::array<quint64, 256> gearNumbers()
{
    std::array<quint64, 256> numbers {};
    quint64 state = 0x6f72762071756c6cULL;
    for (quint64& number : numbers) {
        state += 0x9e3779b97f4a7c15ULL;
        quint64 mixed = state;
        mixed = (mixed ^ (mixed >> 30)) * 0xbf58476d1ce4e5b9ULL;
        mixed = (mixed ^ (mixed >> 27)) * 0x94d049bb133111ebULL;
        number = mixed ^ (mixed >> 31);
    }
    return numbers;
}
constexpr std::array<quint64, 256> GearNumbers = gearNumbers();

// Cuts bytes into blocks where their content says, so that text another program puts in or takes
// out changes only the blocks around it: the bytes after it are cut where they were cut before,
// and their blocks are found again, moved. A rolling hash (each byte's number added to the hash
// shifted left by one, so its top bit depends on the last 64 bytes alone and on each of them)
// marks a place where its top `bits` bits are zero, once a block has its least size (a quarter of
// 2^bits), and the block ends after the next LF (where a line starts, in every encoding a text is
// held in as its bytes); a block that reaches its greatest size (twice 2^bits) without one ends
// where a character starts. The rule looks at the bytes alone, so a file read another way is cut
// alike.
class BlockCutter
{
public:
    explicit BlockCutter(int bits)
        : m_mask(~quint64(0) << (64 - bits))
        , m_least(qint64(1) << (bits - 2))
        , m_most(qint64(1) << (bits + 1))
    { }

    // Takes the next bytes; `cut(end)` for each block that ends among them, `end` counting every
    // byte taken so far.
    template <typename Cut> void take(QByteArrayView bytes, Cut cut)
    {
        for (const char character : bytes) {
            const auto byte = static_cast<unsigned char>(character);
            if (m_length >= m_most && startsCharacter(byte)) {
                cut(m_taken);
                startBlock();
            }
            m_hash = (m_hash << 1) + GearNumbers[byte];
            ++m_length;
            ++m_taken;
            m_marked = m_marked || (m_length >= m_least && (m_hash & m_mask) == 0);
            m_previous = byte;
            if (m_marked && byte == '\n') {
                cut(m_taken);
                startBlock();
            }
        }
    }

private:
    // Whether a character starts at `byte`: not between a CR and its LF, nor inside a UTF-8
    // sequence. Four bytes after the greatest size that all continue a sequence are bytes read
    // one by one (or Windows-1252, where every byte is a character).
    bool startsCharacter(unsigned char byte) const
    {
        if (m_previous == '\r' && byte == '\n')
            return false;
        return (byte & 0xc0) != 0x80 || m_length >= m_most + 4;
    }
    void startBlock()
    {
        m_length = 0;
        m_marked = false;
    }

    quint64 m_mask;
    qint64 m_least;
    qint64 m_most;
    quint64 m_hash = 0;
    qint64 m_length = 0;
    qint64 m_taken = 0;
    bool m_marked = false;
    unsigned char m_previous = 0;
};

// Cuts bytes handed over a slice at a time into blocks by the rule of `bits`, and hashes each.
class BlockHasher
{
public:
    explicit BlockHasher(int bits)
        : m_cutter(bits)
    { }

    void take(QByteArrayView slice)
    {
        qsizetype used = 0;
        m_cutter.take(slice, [&](qint64 end) {
            const qsizetype upTo = qsizetype(end - m_sliceStart);
            m_block.append(slice.sliced(used, upTo - used));
            used = upTo;
            m_blocks.push_back({ end, chunkHash(m_block) });
            m_block.resize(0);
        });
        m_block.append(slice.sliced(used));
        m_sliceStart += slice.size();
    }

    // The blocks, the last one ending where the bytes end.
    std::vector<SourceBlock> finish()
    {
        if (m_blocks.empty() || m_blocks.back().end < m_sliceStart)
            m_blocks.push_back({ m_sliceStart, chunkHash(m_block) });
        return std::move(m_blocks);
    }

private:
    BlockCutter m_cutter;
    qint64 m_sliceStart = 0;
    QByteArray m_block;
    std::vector<SourceBlock> m_blocks;
};

// A file's bytes as they are now, in memory or read with pread, for finding blocks in them.
class FileBytes
{
public:
    explicit FileBytes(QByteArrayView memory)
        : m_memory(memory)
        , m_size(memory.size())
    { }
    // Not blocking on a pipe or a device put where the file was.
    explicit FileBytes(const QString& path)
        : m_fd(::open(nativeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        struct stat info
        {
        };
        if (m_fd >= 0 && ::fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode)) {
            ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
            m_size = qint64(info.st_size);
        } else {
            m_size = -1;
        }
    }
    ~FileBytes()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // -1 when the file cannot be read.
    qint64 size() const { return m_size; }

    // [start, start + length), all of it, or nothing.
    std::optional<QByteArray> read(qint64 start, qint64 length) const
    {
        if (start < 0 || length < 0 || m_size < 0 || start + length > m_size)
            return std::nullopt;
        if (m_fd < 0)
            return m_memory.sliced(start, length).toByteArray();
        QByteArray buffer(qsizetype(length), Qt::Uninitialized);
        qint64 filled = 0;
        while (filled < length) {
            const ssize_t got = ::pread(
                m_fd, buffer.data() + filled, size_t(length - filled), off_t(start + filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return std::nullopt;
            filled += got;
        }
        return buffer;
    }

private:
    QByteArrayView m_memory;
    int m_fd = -1;
    qint64 m_size = 0;
};

qint64 blockStart(const std::vector<SourceBlock>& blocks, std::size_t block)
{
    return block == 0 ? 0 : blocks[block - 1].end;
}

// The first block that holds bytes at or after `byte`.
std::size_t blockHolding(const std::vector<SourceBlock>& blocks, qint64 byte)
{
    return std::size_t(std::upper_bound(blocks.begin(), blocks.end(), byte,
                           [](qint64 at, const SourceBlock& block) { return at < block.end; })
        - blocks.begin());
}

// How far the bytes of [from, to) moved, when every block holding one of them is in the file
// now and all moved alike; for an empty range, the block at `from`.
std::optional<qint64> movedAlike(const std::vector<SourceBlock>& blocks,
    const std::vector<qint64>& starts, qint64 from, qint64 to)
{
    if (to > blocks.back().end)
        return std::nullopt;
    std::optional<qint64> moved;
    for (std::size_t block = std::min(blockHolding(blocks, from), blocks.size() - 1);
         block < blocks.size(); ++block) {
        if (starts[block] < 0)
            return std::nullopt;
        const qint64 by = starts[block] - blockStart(blocks, block);
        if (moved && *moved != by)
            return std::nullopt;
        moved = by;
        if (blocks[block].end >= to)
            return moved;
    }
    return std::nullopt;
}

// Where each block starts in the file now when the blocks that are still there are where they
// were: their own starts, and -1 for the others; empty when `same` is.
std::vector<qint64> inPlace(const std::vector<SourceBlock>& blocks, const std::vector<bool>& same)
{
    if (same.size() != blocks.size())
        return {};
    std::vector<qint64> starts(blocks.size(), -1);
    for (std::size_t block = 0; block < blocks.size(); ++block)
        if (same[block])
            starts[block] = blockStart(blocks, block);
    return starts;
}

// Where each of `blocks`, cut by the rule of `bits`, starts in `file` now, which may have had text
// put in or taken out anywhere: found by its hash among the file's blocks cut by the same rule,
// in order. A block that ended at the end of the file then, or at the greatest size, is looked for
// where the block before it moved, or the block after it. -1 where the file no longer holds it;
// empty when the file cannot be read.
std::vector<qint64> blocksFoundIn(
    const FileBytes& file, const std::vector<SourceBlock>& blocks, int bits)
{
    if (file.size() < 0)
        return {};
    BlockHasher hasher(bits);
    for (qint64 at = 0; at < file.size(); at += SliceBytes) {
        const std::optional<QByteArray> slice
            = file.read(at, std::min(SliceBytes, file.size() - at));
        if (!slice)
            return {};
        hasher.take(*slice);
    }
    const std::vector<SourceBlock> now = hasher.finish();
    std::unordered_map<quint64, std::vector<std::size_t>> byHash;
    for (std::size_t block = 0; block < now.size(); ++block)
        byHash[now[block].hash].push_back(block);

    std::vector<qint64> starts(blocks.size(), -1);
    const auto length
        = [&blocks](std::size_t block) { return blocks[block].end - blockStart(blocks, block); };
    qint64 after = 0;
    for (std::size_t block = 0; block < blocks.size(); ++block) {
        const auto same = byHash.find(blocks[block].hash);
        if (!blocks[block].hashed || same == byHash.end())
            continue;
        for (const std::size_t candidate : same->second) {
            const qint64 start = blockStart(now, candidate);
            if (start >= after && now[candidate].end - start == length(block)) {
                starts[block] = start;
                after = start + length(block);
                break;
            }
        }
    }

    // Whether `block` is at `start`, between the blocks found around it.
    const auto tryAt = [&](std::size_t block, qint64 start) {
        qint64 lowest = 0;
        for (std::size_t before = block; before-- > 0;)
            if (starts[before] >= 0) {
                lowest = starts[before] + length(before);
                break;
            }
        qint64 highest = file.size();
        for (std::size_t later = block + 1; later < blocks.size(); ++later)
            if (starts[later] >= 0) {
                highest = starts[later];
                break;
            }
        if (start < lowest || start + length(block) > highest)
            return false;
        if (blocks[block].hashed) {
            const std::optional<QByteArray> bytes = file.read(start, length(block));
            if (!bytes || chunkHash(*bytes) != blocks[block].hash)
                return false;
        }
        starts[block] = start;
        return true;
    };
    for (std::size_t block = 1; block < blocks.size(); ++block)
        if (starts[block] < 0 && starts[block - 1] >= 0)
            tryAt(block, starts[block - 1] + length(block - 1));
    for (std::size_t block = blocks.size() - 1; block-- > 0;)
        if (starts[block] < 0 && starts[block + 1] >= 0)
            tryAt(block, starts[block + 1] - length(block));
    return starts;
}

std::vector<bool> blocksIn(QByteArrayView bytes, const std::vector<SourceBlock>& blocks)
{
    std::vector<bool> same(blocks.size(), false);
    for (std::size_t block = 0; block < blocks.size(); ++block) {
        const qint64 start = blockStart(blocks, block);
        if (blocks[block].end > bytes.size() || start > blocks[block].end)
            break;
        same[block] = !blocks[block].hashed
            || chunkHash(bytes.sliced(start, blocks[block].end - start)) == blocks[block].hash;
    }
    return same;
}

// Where a piece of the file lies in the file's text now: the ranges of it still there, and whether
// that is all of it.
struct Placed
{
    std::vector<std::pair<qint64, qint64>> ranges;
    bool whole = true;
};

int indexThreads()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// A file as Open read it, in memory or on demand, indexed; none for a UTF-16 file, which is never
// held as its bytes.
std::shared_ptr<const ByteText> indexedText(ReadResult file)
{
    if (file.source)
        return std::make_shared<const ByteText>(
            ByteText::index(std::move(file.source), indexThreads()));
    if (ByteText::isUtf16(file.bytes))
        return nullptr;
    return std::make_shared<const ByteText>(ByteText::index(std::move(file.bytes), indexThreads()));
}

// The pieces laid over `original`: each piece of the file where `place` finds it (the parts of it
// whose bytes are still there, as ranges of the original's positions), and the added characters in
// between. Edits only ever take out and put in, so the file's pieces come in order; one that does
// not is put in as characters.
template <typename Place>
RebuiltText layPieces(
    const std::shared_ptr<const ByteText>& original, const RecoveryJournal& journal, Place place)
{
    const qint64 fileLength = original ? original->length() : 0;
    RebuiltText rebuilt { original ? PieceText(original, fileLength) : PieceText(), true };
    PieceText& text = rebuilt.text;
    qint64 position = 0;
    qint64 fileUsed = 0;
    for (const JournalPiece& piece : journal.pieces) {
        if (!piece.inFile) {
            if (piece.start > journal.added.size()
                || piece.length > journal.added.size() - piece.start) {
                rebuilt.exact = false;
                continue;
            }
            text.replace(position, 0, QStringView(journal.added).sliced(piece.start, piece.length));
            position += piece.length;
            continue;
        }
        if (!original) {
            rebuilt.exact = rebuilt.exact && piece.length == 0;
            continue;
        }
        const Placed placed = place(piece);
        rebuilt.exact = rebuilt.exact && placed.whole;
        for (const auto& [start, end] : placed.ranges) {
            if (start < fileUsed) {
                text.replace(position, 0, original->mid(start, end - start));
            } else {
                text.replace(position, start - fileUsed, {});
                fileUsed = end;
            }
            position += end - start;
        }
    }
    text.replace(position, fileLength - fileUsed, {});
    return rebuilt;
}

// A journal of the first version: laid over its file only while the file has the identity it
// had, by the positions alone.
RebuiltText rebuildByIdentity(const RecoveryJournal& journal)
{
    std::shared_ptr<const ByteText> original;
    if (identityOf(journal.source) == journal.sourceIdentity) {
        ReadResult file = readFileBytes(journal.source);
        if (!file.ok && file.error == notEnoughMemoryMessage())
            throw std::bad_alloc();
        if (file.ok && identityOf(journal.source) == journal.sourceIdentity)
            original = indexedText(std::move(file));
    }
    return layPieces(original, journal, [&](const JournalPiece& piece) {
        const qint64 length = original->length();
        if (piece.start > length || piece.length > length - piece.start)
            return Placed { {}, false };
        return Placed { { { piece.start, piece.start + piece.length } }, true };
    });
}

} // namespace

std::optional<std::vector<SourceBlock>> sourceBlocksOf(const ByteText& original)
{
    const qint64 size = original.byteCount();
    BlockHasher hasher(cutBitsFor(size));
    qint64 position = 0;
    qint64 byte = 0;
    while (byte < size) {
        // A slice at a time, ending where a character starts, as the text hands its bytes over.
        qint64 nextPosition = original.length();
        qint64 nextByte = size;
        if (byte + SliceBytes < size) {
            nextPosition = original.positionOfByte(byte + SliceBytes);
            nextByte = original.byteOf(nextPosition);
            if (nextByte <= byte) {
                nextPosition = original.length();
                nextByte = size;
            }
        }
        const std::optional<QByteArray> bytes
            = original.fileBytes(position, nextPosition - position);
        if (!bytes || bytes->size() != nextByte - byte)
            return std::nullopt;
        hasher.take(*bytes);
        position = nextPosition;
        byte = nextByte;
    }
    return hasher.finish();
}

std::vector<bool> blocksStillIn(const QString& path, const std::vector<SourceBlock>& blocks)
{
    // Not blocking on a pipe or a device put where the file was.
    const int fd = ::open(nativeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {};
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::vector<bool> same(blocks.size(), false);
    QByteArray buffer;
    for (std::size_t block = 0; block < blocks.size(); ++block) {
        const qint64 start = blockStart(blocks, block);
        const qint64 length = blocks[block].end - start;
        if (length < 0 || blocks[block].end > qint64(info.st_size))
            break;
        if (!blocks[block].hashed) {
            same[block] = true;
            continue;
        }
        buffer.resize(qsizetype(length));
        qint64 filled = 0;
        while (filled < length) {
            const ssize_t got = ::pread(
                fd, buffer.data() + filled, size_t(length - filled), off_t(start + filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            filled += got;
        }
        if (filled < length)
            break;
        same[block] = chunkHash(buffer) == blocks[block].hash;
    }
    ::close(fd);
    return same;
}

RecoveryJournal journalOf(const std::vector<PieceText::SharedRun>& runs, const QString& source,
    FileIdentity identity, const std::vector<SourceBlock>& blocks,
    const std::vector<bool>& stillTrue, const std::optional<FirstPart>& firstPart)
{
    RecoveryJournal journal { source, identity, {}, {}, blocks, {}, {}, -1,
        blocks.empty() ? 0 : cutBitsFor(blocks.back().end) };
    if (firstPart) {
        journal.sourceEncoding = firstPart->text->encoding();
        journal.sourceBreaks = firstPart->text->breaks();
        journal.restFrom = firstPart->text->byteCount();
        journal.blocks.push_back({ firstPart->fileSize, 0, false });
    }
    journal.pieces.reserve(runs.size());
    const auto addCharacters = [&journal](QStringView characters) {
        if (!journal.pieces.empty() && !journal.pieces.back().inFile
            && journal.pieces.back().start + journal.pieces.back().length == journal.added.size()) {
            journal.pieces.back().length += characters.size();
        } else {
            journal.pieces.push_back({ false, journal.added.size(), characters.size() });
        }
        journal.added.append(characters);
    };
    const auto addFileRange = [&journal](const ByteText& original, qint64 start, qint64 end) {
        const qint64 firstByte = original.byteOf(start);
        const qint64 endByte
            = end >= original.length() ? original.byteCount() : original.byteOf(end);
        journal.pieces.push_back(
            { true, start, end - start, firstByte, start - original.positionOfByte(firstByte),
                endByte, end - original.positionOfByte(endByte) });
    };
    const auto addDecoded = [&](const ByteText& original, qint64 start, qint64 end) {
        for (qint64 at = start; at < end; at += BlockUnits)
            addCharacters(original.mid(at, std::min(BlockUnits, end - at)));
    };
    const bool allTrue
        = std::all_of(stillTrue.begin(), stillTrue.end(), [](bool same) { return same; });
    for (const PieceText::SharedRun& run : runs) {
        if (!run.original) {
            addCharacters(QStringView(run.buffer).sliced(run.start, run.length));
            continue;
        }
        const ByteText& original = *run.original;
        journal.sourceEncoding = original.encoding();
        journal.sourceBreaks = original.breaks();
        const qint64 end = run.start + run.length;
        if (allTrue) {
            addFileRange(original, run.start, end);
            continue;
        }
        // The run a block at a time: what the file still holds stays a piece of it.
        for (std::size_t block = blockHolding(blocks, original.byteOf(run.start));
             block < blocks.size(); ++block) {
            const qint64 from = std::max(
                run.start, block == 0 ? 0 : original.positionOfByte(blockStart(blocks, block)));
            const qint64 to = std::min(end, original.positionOfByte(blocks[block].end));
            if (from < to) {
                if (stillTrue[block])
                    addFileRange(original, from, to);
                else
                    addDecoded(original, from, to);
            }
            if (to >= end)
                break;
        }
    }
    return journal;
}

RebuiltText rebuildText(const RecoveryJournal& journal)
{
    if (journal.blocks.empty())
        return rebuildByIdentity(journal);
    const std::vector<SourceBlock>& blocks = journal.blocks;
    const qint64 then = blocks.back().end;
    const bool byContent = journal.cutBits > 0;
    std::shared_ptr<const ByteText> original;
    // Where each block starts in the original's bytes, -1 where the file no longer holds it.
    std::vector<qint64> starts;
    if (const std::optional<FileIdentity> now = identityOf(journal.source)) {
        const bool asFarAsThen = now->size >= then && !readsOnDemand(then);
        if (asFarAsThen) {
            // The bytes as far as they went then: a file that grew at its end reads as it read.
            ReadResult start = readFileStart(journal.source, then);
            if (start.ok && start.bytes.size() == then && !ByteText::isUtf16(start.bytes)) {
                const std::vector<bool> same = blocksIn(start.bytes, blocks);
                // Blocks cut by content that are not all in place are looked for in the whole
                // file, which may have had text put in or taken out.
                if (!byContent
                    || std::all_of(same.begin(), same.end(), [](bool in) { return in; })) {
                    starts = inPlace(blocks, same);
                    original = std::make_shared<const ByteText>(
                        ByteText::index(std::move(start.bytes), indexThreads()));
                }
            }
        }
        if (!original && (byContent || !asFarAsThen)) {
            // As Open reads the file: into memory, or a chunk at a time when it is too large.
            ReadResult file = readFileBytes(journal.source);
            if (!file.ok && file.error == notEnoughMemoryMessage())
                throw std::bad_alloc();
            if (file.ok && (original = indexedText(std::move(file)))) {
                if (!byContent)
                    starts = inPlace(blocks, blocksStillIn(journal.source, blocks));
                else if (original->readsOnDemand())
                    starts = blocksFoundIn(FileBytes(journal.source), blocks, journal.cutBits);
                else
                    starts = blocksFoundIn(
                        FileBytes(QByteArrayView(original->bytes())), blocks, journal.cutBits);
            }
        }
    }
    if (starts.size() != blocks.size())
        original.reset();

    // For each run of blocks the file no longer holds, between blocks it still holds (or the
    // file's start or end, not both): what the file now holds in their place, and where the run
    // was then. A piece of the file over the run takes what is there instead, so that text another
    // program changed in the middle of the file is not a hole in what is rebuilt. Blocks of fixed
    // places are never moved, and their runs are left out as before.
    struct Replacement
    {
        qint64 from = -1;
        qint64 to = -1;
        qint64 startThen = -1;
        qint64 endThen = -1;

        // Where a byte of the run lies in what is there instead: as far from the run's start,
        // or from its end where the run grew, so that the places are in order and a piece that
        // ends with the run ends with what replaced it.
        qint64 place(qint64 byte) const
        {
            return std::clamp(std::max(from + (byte - startThen), to - (endThen - byte)), from, to);
        }
    };
    std::vector<Replacement> replacements(blocks.size());
    if (original && byContent) {
        for (std::size_t first = 0; first < blocks.size();) {
            if (starts[first] >= 0) {
                ++first;
                continue;
            }
            std::size_t end = first;
            while (end < blocks.size() && starts[end] < 0)
                ++end;
            const qint64 from = first == 0
                ? 0
                : starts[first - 1] + blocks[first - 1].end - blockStart(blocks, first - 1);
            const qint64 to = end == blocks.size() ? original->byteCount() : starts[end];
            if ((first > 0 || end < blocks.size()) && from <= to)
                std::fill(replacements.begin() + std::ptrdiff_t(first),
                    replacements.begin() + std::ptrdiff_t(end),
                    Replacement { from, to, blockStart(blocks, first), blocks[end - 1].end });
            first = end;
        }
    }

    RebuiltText rebuilt = layPieces(original, journal, [&](const JournalPiece& piece) {
        const qint64 length = original->length();
        const auto at = [&](qint64 byte, qint64 skip) {
            return std::clamp<qint64>(original->positionOfByte(byte) + skip, 0, length);
        };
        // A character cut by the end of the piece is in its block whole.
        const qint64 endOfBytes = piece.endByte + (piece.endSkip > 0 ? 1 : 0);
        if (piece.endByte < piece.firstByte || endOfBytes > then)
            return Placed { {}, false };
        if (const std::optional<qint64> moved
            = movedAlike(blocks, starts, piece.firstByte, endOfBytes)) {
            const qint64 start = at(piece.firstByte + *moved, piece.firstSkip);
            return Placed {
                { { start, std::max(start, at(piece.endByte + *moved, piece.endSkip)) } }, true
            };
        }
        // The parts of the piece over blocks the file still holds, from where a block starts,
        // each where its block is now.
        Placed placed;
        // Where the block before ends in the file now; -1 when it is not there.
        qint64 foundEnd = -1;
        for (std::size_t block = blockHolding(blocks, piece.firstByte);
             block < blocks.size() && blockStart(blocks, block) < endOfBytes; ++block) {
            const qint64 blockFrom = blockStart(blocks, block);
            if (starts[block] < 0) {
                placed.whole = false;
                foundEnd = -1;
                const Replacement& instead = replacements[block];
                // Once for the run, at its first block under the piece.
                const bool firstUnderPiece = blockFrom == instead.startThen
                    || block == blockHolding(blocks, piece.firstByte);
                if (instead.from < 0 || !firstUnderPiece)
                    continue;
                const qint64 start = piece.firstByte < instead.startThen ? at(instead.from, 0)
                    : piece.firstByte == instead.startThen
                    ? at(instead.from, piece.firstSkip)
                    : at(instead.place(piece.firstByte), piece.firstSkip);
                const qint64 end = piece.endByte >= instead.endThen
                    ? at(instead.to, 0)
                    : at(instead.place(piece.endByte), piece.endSkip);
                if (start < end)
                    placed.ranges.emplace_back(start, end);
                continue;
            }
            const qint64 moved = starts[block] - blockFrom;
            // Two blocks under the piece that moved apart: another program put text in between,
            // or took some out, inside the piece. What is there now comes with it, and the text is
            // not the one kept.
            if (foundEnd >= 0 && foundEnd != starts[block]) {
                placed.whole = false;
                if (foundEnd < starts[block])
                    placed.ranges.emplace_back(at(foundEnd, 0), at(starts[block], 0));
            }
            foundEnd = blocks[block].end + moved;
            const qint64 start
                = std::max(at(piece.firstByte + moved, piece.firstSkip), at(blockFrom + moved, 0));
            const qint64 end = std::min(
                at(piece.endByte + moved, piece.endSkip), at(blocks[block].end + moved, 0));
            if (start < end)
                placed.ranges.emplace_back(start, end);
        }
        return placed;
    });
    if (journal.restFrom >= 0) {
        // The rest of the file follows, as the end of the read would have put it: read the same
        // way as the first part or not, each byte stays where it was, and a final break is not
        // part of the text.
        const std::optional<qint64> moved
            = original ? movedAlike(blocks, starts, journal.restFrom, then) : std::nullopt;
        if (moved) {
            const qint64 from = original->positionOfByte(journal.restFrom + *moved);
            qint64 to = original->positionOfByte(then + *moved);
            const qint64 lastLine = original->lineCount() - 1;
            if (then + *moved == original->byteCount() && lastLine > 0
                && original->lineStart(lastLine) == original->length())
                to -= 2;
            if (to > from)
                rebuilt.text.continueIn(original, from, to);
        } else {
            rebuilt.exact = false;
        }
        return rebuilt;
    }
    rebuilt.exact = rebuilt.exact && original && original->encoding() == journal.sourceEncoding
        && original->breaks() == journal.sourceBreaks;
    return rebuilt;
}

} // namespace quillet
