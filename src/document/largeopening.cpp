/*
 * Opens a large file in two stages. A first part is indexed quickly, and the whole file is indexed
 * on every core. restOfFileProblem then checks that the whole still matches what was opened.
 * HandOver then moves text, positions and the undo record from the first-part index to the
 * whole-file index; its constructor dereferences both indexes, so neither may be null.
 */
#include "document/largeopening.h"

#include <algorithm>
#include <thread>

namespace quillet {

namespace {

const QString LineBreak = QStringLiteral("\r\n");

} // namespace

// A final line break is not part of the document. If the last line starts at the very end, its two
// characters are subtracted: length 10 with the last line starting at 10 gives 8, and a one-line
// file subtracts nothing.
qsizetype documentLengthOf(const ByteText& file)
{
    const qint64 lastLine = file.lineCount() - 1;
    const bool endsWithBreak = lastLine > 0 && file.lineStart(lastLine) == file.length();
    return file.length() - (endsWithBreak ? LineBreak.size() : 0);
}

std::shared_ptr<const ByteText> indexedOnEveryCore(QByteArray bytes)
{
    // hardware_concurrency may return 0 when it cannot tell, so at least one worker is asked for.
    return std::make_shared<const ByteText>(
        ByteText::index(std::move(bytes), int(std::max(1u, std::thread::hardware_concurrency()))));
}

std::shared_ptr<const ByteText> indexedOnEveryCore(ReadResult file)
{
    // A result without a source is indexed from its bytes; otherwise the index is built from the
    // source.
    if (!file.source)
        return indexedOnEveryCore(std::move(file.bytes));
    return std::make_shared<const ByteText>(ByteText::index(
        std::move(file.source), int(std::max(1u, std::thread::hardware_concurrency()))));
}

std::shared_ptr<const ByteText> firstPartOf(QByteArray bytes)
{
    // Small files and UTF-16 files get no first part, and the caller receives null.
    if (bytes.size() < FirstPartBytes || ByteText::isUtf16(bytes))
        return nullptr;
    const std::vector<qint64> cuts = chunkCuts(bytes, ByteText::DefaultChunkBytes);
    // With fewer than three cuts there is no last chunk to drop. Truncating at the second-to-last
    // cut keeps everything before the final chunk: cuts c0, c1, c2 keep the bytes up to c1.
    if (cuts.size() < 3)
        return nullptr;
    bytes.truncate(cuts[cuts.size() - 2]);
    return std::make_shared<const ByteText>(ByteText::index(std::move(bytes)));
}

QString restOfFileProblem(const QString& path, const ByteText& start,
    const BackgroundIndex::Result& rest, const std::optional<FileIdentity>& opened,
    const std::optional<FileIdentity>& now)
{
    // A failed background index passes its own error on.
    if (!rest.text)
        return rest.error;
    const ByteText& whole = *rest.text;
    // The rest holds only if the whole starts with the bytes shown first and is not broken. Both
    // identities must also exist and match, and the whole's byte count must equal the opened size;
    // a missing identity counts as changed.
    const bool holds = whole.startsWith(start.bytes()) && !whole.isBroken() && opened && now
        && *now == *opened && whole.byteCount() == opened->size;
    if (holds)
        return {};
    return QStringLiteral("%1 was changed by another program while it was being opened.").arg(path);
}

HandOver::HandOver(std::shared_ptr<const ByteText> start, std::shared_ptr<const ByteText> whole)
    : m_start(std::move(start))
    , m_whole(std::move(whole))
    , m_samePositions(
          m_start->encoding() == m_whole->encoding() && m_start->breaks() == m_whole->breaks())
{
    // With the same encoding and breaks, a position means the same in both indexes. Otherwise the
    // start's byte count is converted to a position in the whole.
    m_from = m_samePositions ? m_start->length() : m_whole->positionOfByte(m_start->byteCount());
    m_to = std::max(m_from, documentLengthOf(*m_whole));
}

PieceText HandOver::carry(PieceText text) const
{
    if (text.original() == m_start)
        text.continueIn(m_whole, m_from, m_to);
    return text;
}

qsizetype HandOver::carryPosition(const PieceText& text, qsizetype position) const
{
    // Positions need converting only when the indexes count differently and the text is built on
    // the start index.
    if (m_samePositions || text.original() != m_start)
        return position;
    const auto carried
        = [this](qsizetype at) { return m_whole->positionOfByte(m_start->byteOf(at)); };
    qsizetype at = 0;
    qsizetype carriedAt = 0;
    qsizetype result = -1;
    text.forEachSpan([&](const PieceText::Span& span) {
        if (result >= 0)
            return;
        // Original spans are measured in the whole by converting both ends through bytes; added
        // spans keep their length.
        const qsizetype length = span.inOriginal
            ? carried(span.start + span.length) - carried(span.start)
            : span.length;
        if (position < at + span.length) {
            result = span.inOriginal
                ? carriedAt + carried(span.start + position - at) - carried(span.start)
                : carriedAt + position - at;
            return;
        }
        at += span.length;
        carriedAt += length;
    });
    // A position at or past the end maps to the end of the carried text.
    return result >= 0 ? result : carriedAt;
}

void HandOver::carryRecord(DocumentRecord& record, const PieceText& text) const
{
    record.Encoding = m_whole->encoding();
    record.Breaks = m_whole->breaks();
    // An unedited document gets the undo record of a freshly opened file over the full text.
    if (!record.Dirty) {
        // As a file read whole.
        keepUndoOfOpening(record, text);
        record.UndoReady = true;
        return;
    }
    // An edited document keeps its snapshots, each moved to the whole index. PrevLength is
    // recomputed because the positions may have changed.
    record.UndoBefore = carry(std::move(record.UndoBefore));
    record.UndoAfter = carry(std::move(record.UndoAfter));
    record.PrevText = carry(std::move(record.PrevText));
    record.PrevLength = record.PrevText.length();
}

} // namespace quillet
