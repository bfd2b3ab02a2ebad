/*
 * Keeps a text as a list of pieces, each a range of a shared append-only QString buffer or of the
 * ByteText original, and finds a position by walking the list and summing lengths. An edit splits
 * pieces at both ends of its range, drops those between and appends the new characters to a buffer
 * every copy shares, so older copies still see their own ranges. Reads of the original go through
 * m_window, one decoded chunk kept between calls.
 */
#include "platform/text/piecetext.h"

#include <algorithm>

namespace quillet {

PieceText::PieceText(QString text)
{
    if (text.isEmpty())
        return;
    m_length = text.size();
    m_buffers.push_back(std::make_shared<QString>(std::move(text)));
    m_pieces.push_back({ 0, 0, m_length });
}

PieceText::PieceText(std::shared_ptr<const ByteText> original, qsizetype length)
    : m_original(std::move(original))
{
    // Clamped to the original's length, and to 0 without an original: length 500 on a 300-unit
    // original gives the one piece [0, 300); zero gives no piece.
    m_length = std::clamp<qsizetype>(length, 0, m_original ? m_original->length() : 0);
    if (m_length > 0)
        m_pieces.push_back({ OriginalBuffer, 0, m_length });
}

void PieceText::continueIn(std::shared_ptr<const ByteText> whole, qsizetype from, qsizetype to)
{
    // Read the same way, a byte stands at the same position in both; otherwise (a later part
    // of the file made it Windows-1252 or changed which breaks it has) the places go by bytes.
    const bool samePositions = m_original && m_original->encoding() == whole->encoding()
        && m_original->breaks() == whole->breaks();
    m_length = 0;
    for (Piece& piece : m_pieces) {
        if (piece.buffer == OriginalBuffer && !samePositions) {
            // Each end goes through its first byte: a piece [10, 20) becomes the positions in
            // `whole` of the characters holding byteOf(10) and byteOf(20), so it covers the same
            // file bytes.
            const qsizetype start = whole->positionOfByte(m_original->byteOf(piece.start));
            const qsizetype end
                = whole->positionOfByte(m_original->byteOf(piece.start + piece.length));
            piece.start = start;
            piece.length = end - start;
        }
        m_length += piece.length;
    }
    std::erase_if(m_pieces, [](const Piece& piece) { return piece.length <= 0; });
    m_original = std::move(whole);
    // The kept window holds the old original's characters at its positions; reading it now would
    // give wrong characters.
    m_window = { -1, {} };
    if (to > from) {
        m_pieces.push_back({ OriginalBuffer, from, to - from });
        m_length += to - from;
    }
}

const ByteText::Window& PieceText::originalWindow(qsizetype position) const
{
    // A start of -1 with no characters fails this for every position, so the first read always
    // decodes. The reference changes on the next decode, which is why callers copy the window or
    // its characters.
    if (position < m_window.start || position >= m_window.start + m_window.characters.size())
        m_window = m_original->chunkAround(position);
    return m_window;
}

QStringView PieceText::view(const Piece& piece) const
{
    Q_ASSERT(piece.buffer != OriginalBuffer);
    return QStringView(*m_buffers[static_cast<std::size_t>(piece.buffer)])
        .mid(piece.start, piece.length);
}

PieceText::Location PieceText::locate(qsizetype position) const
{
    // With pieces of lengths 4 and 6, position 4 gives {1, 0}; position 10 or more gives {2, 0},
    // which callers take as the end.
    qsizetype start = 0;
    for (std::size_t i = 0; i < m_pieces.size(); ++i) {
        if (position < start + m_pieces[i].length)
            return { i, position - start };
        start += m_pieces[i].length;
    }
    return { m_pieces.size(), 0 };
}

QChar PieceText::at(qsizetype position) const
{
    const Location where = locate(position);
    if (where.piece >= m_pieces.size())
        return {};
    const Piece& piece = m_pieces[where.piece];
    if (piece.buffer == OriginalBuffer) {
        const qsizetype unit = piece.start + where.offset;
        const ByteText::Window& window = originalWindow(unit);
        return window.characters.at(unit - window.start);
    }
    return view(piece).at(where.offset);
}

QString PieceText::mid(qsizetype position, qsizetype count) const
{
    // Clamped so forEachRun is never asked for more than the text holds: position 8, count 10 on
    // 12 characters gives 4.
    position = std::clamp<qsizetype>(position, 0, m_length);
    count = std::clamp<qsizetype>(count, 0, m_length - position);
    QString result;
    result.reserve(count);
    forEachRun(position, count, [&](QStringView run) { result.append(run); });
    return result;
}

QString PieceText::toString() const
{
    // One whole added buffer is returned as that QString, which Qt shares rather than copies.
    if (m_pieces.size() == 1 && m_pieces.front().buffer != OriginalBuffer
        && m_pieces.front().start == 0
        && m_pieces.front().length
            == m_buffers[static_cast<std::size_t>(m_pieces.front().buffer)]->size())
        return *m_buffers[static_cast<std::size_t>(m_pieces.front().buffer)];
    return mid(0, m_length);
}

std::vector<PieceText::SharedRun> PieceText::sharedRuns() const
{
    std::vector<SharedRun> runs;
    runs.reserve(m_pieces.size());
    // Each buffer's QString is copied, shared implicitly until the buffer is next appended to, so
    // a run keeps its characters.
    for (const Piece& piece : m_pieces) {
        if (piece.buffer == OriginalBuffer)
            runs.push_back({ QString(), m_original, piece.start, piece.length });
        else
            runs.push_back({ *m_buffers[static_cast<std::size_t>(piece.buffer)], nullptr,
                piece.start, piece.length });
    }
    return runs;
}

QString PieceText::joined(const std::vector<SharedRun>& runs)
{
    if (runs.size() == 1 && !runs.front().original && runs.front().start == 0
        && runs.front().length == runs.front().buffer.size())
        return runs.front().buffer;
    qsizetype length = 0;
    for (const SharedRun& run : runs)
        length += run.length;
    QString text;
    text.reserve(length);
    for (const SharedRun& run : runs) {
        if (run.original)
            text.append(run.original->mid(run.start, run.length));
        else
            text.append(QStringView(run.buffer).sliced(run.start, run.length));
    }
    return text;
}

void PieceText::splitAt(qsizetype position, std::size_t& pieceIndex)
{
    // E.g. piece {b, 100, 10} at offset 3 becomes {b, 100, 3} and {b, 103, 7}, and pieceIndex
    // names the second; at a boundary or the end nothing is split.
    const Location where = locate(position);
    pieceIndex = where.piece;
    if (where.piece >= m_pieces.size() || where.offset == 0)
        return;
    Piece& piece = m_pieces[where.piece];
    const Piece tail { piece.buffer, piece.start + where.offset, piece.length - where.offset };
    piece.length = where.offset;
    m_pieces.insert(m_pieces.begin() + static_cast<std::ptrdiff_t>(where.piece) + 1, tail);
    pieceIndex = where.piece + 1;
}

int PieceText::appendBuffer()
{
    // The append buffer is shared with every copy of this text; appending never disturbs the
    // characters a copy refers to.
    if (m_appendBuffer < 0) {
        m_buffers.push_back(std::make_shared<QString>());
        m_appendBuffer = static_cast<int>(m_buffers.size()) - 1;
    }
    return m_appendBuffer;
}

void PieceText::replace(qsizetype position, qsizetype count, QStringView text)
{
    position = std::clamp<qsizetype>(position, 0, m_length);
    count = std::clamp<qsizetype>(count, 0, m_length - position);
    if (count == 0 && text.isEmpty())
        return;

    std::size_t first = 0;
    splitAt(position, first);
    // Any piece this split inserts lies after first, so first still names the piece starting at
    // position and [first, last) is exactly the replaced range; with count 0 both are equal and
    // nothing is erased.
    std::size_t last = 0;
    splitAt(position + count, last);
    m_pieces.erase(m_pieces.begin() + static_cast<std::ptrdiff_t>(first),
        m_pieces.begin() + static_cast<std::ptrdiff_t>(last));
    m_length -= count;

    if (!text.isEmpty()) {
        const int buffer = appendBuffer();
        QString& store = *m_buffers[static_cast<std::size_t>(buffer)];
        const qsizetype start = store.size();
        store.append(text);
        // Typing extends the piece that ends where the new characters begin.
        if (first > 0) {
            Piece& previous = m_pieces[first - 1];
            // After typing "ab" the piece is {buffer, 0, 2}; "c" is stored at 2, where it ends, so
            // it grows to {buffer, 0, 3}. If a copy appended meanwhile, a new piece is made.
            if (previous.buffer == buffer && previous.start + previous.length == start) {
                previous.length += text.size();
                m_length += text.size();
                return;
            }
        }
        m_pieces.insert(m_pieces.begin() + static_cast<std::ptrdiff_t>(first),
            Piece { buffer, start, text.size() });
        m_length += text.size();
    }
}

bool PieceText::sharesStore(const Piece& mine, const PieceText& other, const Piece& theirs) const
{
    // The same store means the same ByteText object or the same shared QString, not equal
    // characters.
    if (mine.buffer == OriginalBuffer)
        return theirs.buffer == OriginalBuffer && m_original == other.m_original;
    return theirs.buffer != OriginalBuffer
        && m_buffers[static_cast<std::size_t>(mine.buffer)]
        == other.m_buffers[static_cast<std::size_t>(theirs.buffer)];
}

QStringView PieceText::runOf(
    const Piece& piece, qsizetype offset, qsizetype most, QString& keep) const
{
    if (piece.buffer != OriginalBuffer)
        return view(piece).sliced(offset, std::min(most, piece.length - offset));
    const qsizetype unit = piece.start + offset;
    const ByteText::Window& window = originalWindow(unit);
    // keep takes the window's characters, because the next originalWindow call replaces m_window,
    // which the view would otherwise point into.
    keep = window.characters;
    const qsizetype run
        = std::min({ most, piece.length - offset, window.start + qsizetype(keep.size()) - unit });
    return QStringView(keep).sliced(unit - window.start, run);
}

bool PieceText::operator==(const PieceText& other) const
{
    if (m_length != other.m_length)
        return false;
    // Runs both take from the same characters need no reading.
    bool equal = true;
    forEachAlignedRun(
        0, other, 0, m_length, [](qsizetype) { return true; },
        [&equal](QStringView mine, QStringView theirs) {
            equal = mine == theirs;
            return equal;
        });
    return equal;
}

bool PieceText::operator==(QStringView other) const
{
    if (m_length != other.size())
        return false;
    qsizetype position = 0;
    bool equal = true;
    forEachRun(0, m_length, [&](QStringView run) {
        // Runs cannot stop the walk, so after a mismatch the rest are visited but no longer
        // compared.
        if (equal && run != other.mid(position, run.size()))
            equal = false;
        position += run.size();
    });
    return equal;
}

} // namespace quillet
