#include "recoveryjournal.h"

#include "platform/files/filenames.h"
#include "platform/files/filereader.h"
#include "platform/files/memoryroom.h"
#include "platform/text/bytetext.h"
#include "platform/text/chunkhash.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <new>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quillet {

namespace {

constexpr qint64 BlockBytes = 1024 * 1024;
// A journal of a file of any size names no more blocks than this, give or take one.
constexpr qint64 MostBlocks = 1024;
// How much of the original's text is decoded at a time where it is kept as characters.
constexpr qint64 BlockUnits = 64 * 1024;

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

// Whether every block holding a byte of [from, to) is still as it was.
bool stillHolds(const std::vector<SourceBlock>& blocks, const std::vector<bool>& stillTrue,
    qint64 from, qint64 to)
{
    if (from >= to)
        return true;
    if (to > blocks.back().end)
        return false;
    for (std::size_t block = blockHolding(blocks, from); block < blocks.size(); ++block) {
        if (!stillTrue[block])
            return false;
        if (blocks[block].end >= to)
            return true;
    }
    return false;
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
    const qint64 step
        = std::max(BlockBytes, (size / MostBlocks + BlockBytes - 1) / BlockBytes * BlockBytes);
    std::vector<SourceBlock> blocks;
    qint64 position = 0;
    qint64 byte = 0;
    do {
        qint64 nextPosition = original.length();
        qint64 nextByte = size;
        if (byte + step < size) {
            // Cut where a character starts, so that each block is whole characters.
            nextPosition = original.positionOfByte(byte + step);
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
        blocks.push_back({ nextByte, chunkHash(*bytes) });
        position = nextPosition;
        byte = nextByte;
    } while (byte < size);
    return blocks;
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
    RecoveryJournal journal { source, identity, {}, {}, blocks, {}, {}, -1 };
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
    const qint64 then = journal.blocks.back().end;
    std::shared_ptr<const ByteText> original;
    std::vector<bool> stillTrue;
    if (const std::optional<FileIdentity> now = identityOf(journal.source)) {
        if (now->size >= then && !readsOnDemand(then)) {
            // The bytes as far as they went then: a file that grew at its end reads as it read.
            ReadResult start = readFileStart(journal.source, then);
            if (start.ok && start.bytes.size() == then && !ByteText::isUtf16(start.bytes)) {
                stillTrue = blocksIn(start.bytes, journal.blocks);
                original = std::make_shared<const ByteText>(
                    ByteText::index(std::move(start.bytes), indexThreads()));
            }
        } else {
            // As Open reads a file too large for memory: a chunk at a time.
            ReadResult file = readFileBytes(journal.source);
            if (!file.ok && file.error == notEnoughMemoryMessage())
                throw std::bad_alloc();
            if (file.ok && (original = indexedText(std::move(file))))
                stillTrue = blocksStillIn(journal.source, journal.blocks);
        }
    }
    if (stillTrue.size() != journal.blocks.size())
        original.reset();
    const std::vector<SourceBlock>& blocks = journal.blocks;
    RebuiltText rebuilt = layPieces(original, journal, [&](const JournalPiece& piece) {
        const qint64 length = original->length();
        const auto at = [&](qint64 byte, qint64 skip) {
            return std::clamp<qint64>(original->positionOfByte(byte) + skip, 0, length);
        };
        // A character cut by the end of the piece is in its block whole.
        const qint64 endOfBytes = piece.endByte + (piece.endSkip > 0 ? 1 : 0);
        if (piece.endByte < piece.firstByte || endOfBytes > then)
            return Placed { {}, false };
        if (stillHolds(blocks, stillTrue, piece.firstByte, endOfBytes)) {
            const qint64 start = at(piece.firstByte, piece.firstSkip);
            return Placed { { { start, std::max(start, at(piece.endByte, piece.endSkip)) } },
                true };
        }
        // The parts of the piece over blocks the file still holds, from where a block starts.
        Placed placed { {}, false };
        for (std::size_t block = blockHolding(blocks, piece.firstByte);
             block < blocks.size() && blockStart(blocks, block) < endOfBytes; ++block) {
            if (!stillTrue[block])
                continue;
            const qint64 start
                = std::max(at(piece.firstByte, piece.firstSkip), at(blockStart(blocks, block), 0));
            const qint64 end = std::min(at(piece.endByte, piece.endSkip), at(blocks[block].end, 0));
            if (start < end)
                placed.ranges.emplace_back(start, end);
        }
        return placed;
    });
    if (journal.restFrom >= 0) {
        // The rest of the file follows, as the end of the read would have put it: read the same
        // way as the first part or not, each byte stays where it was, and a final break is not
        // part of the text.
        if (original && stillHolds(blocks, stillTrue, journal.restFrom, then)) {
            const qint64 from = original->positionOfByte(journal.restFrom);
            qint64 to = original->positionOfByte(then);
            const qint64 lastLine = original->lineCount() - 1;
            if (then == original->byteCount() && lastLine > 0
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
