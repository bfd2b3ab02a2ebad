#pragma once

#include "platform/text/bytetext.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <memory>
#include <vector>

namespace quillet {

// A text held as pieces of shared, append-only buffers. Copying one costs its piece list, not its
// characters, so the document can keep several versions of a 50 MB text (the undo snapshots) and
// still take a keystroke without copying the whole of it.
//
// The text of a file may be held as the file's own bytes (the original): its pieces are ranges of
// the original's positions, decoded a chunk at a time only when read. The last chunk read is kept,
// so reading characters one by one around the screen decodes each chunk once.
class PieceText
{
public:
    PieceText() = default;
    explicit PieceText(QString text);
    // The first `length` characters of `original`.
    PieceText(std::shared_ptr<const ByteText> original, qsizetype length);

    // The file's bytes this text was made from, if any.
    const std::shared_ptr<const ByteText>& original() const { return m_original; }

    // This text with its original, the first part of a file read while the rest was still being
    // read, replaced by the whole file's `whole`: the pieces keep the bytes they stood for, and
    // the rest of the file, [from, to) of `whole`, follows at the end.
    void continueIn(std::shared_ptr<const ByteText> whole, qsizetype from, qsizetype to);

    qsizetype length() const { return m_length; }
    bool isEmpty() const { return m_length == 0; }
    QChar at(qsizetype position) const;
    QString mid(qsizetype position, qsizetype count) const;
    QString toString() const;

    // Replaces `count` characters at `position` with `text`.
    void replace(qsizetype position, qsizetype count, QStringView text);

    bool operator==(const PieceText& other) const;
    bool operator==(QStringView other) const;

    // Calls visit(QStringView) for each run of characters in [position, position + count), in
    // order. A run of the original is valid only during its call.
    template <typename Visit>
    void forEachRun(qsizetype position, qsizetype count, Visit&& visit) const;

    // Walks [position, position + count) of this text beside [otherPosition, ...) of `other`:
    // same(n) for n characters both take from the same place of the same store (unread), and
    // compare(mine, theirs) for equal-length runs to read, valid during the call only. Either
    // returns false to stop.
    template <typename Same, typename Compare>
    void forEachAlignedRun(qsizetype position, const PieceText& other, qsizetype otherPosition,
        qsizetype count, Same&& same, Compare&& compare) const;

    // One piece of the text, in order: a range of the original's positions, or added characters.
    struct Span
    {
        bool inOriginal = false;
        qsizetype start = 0; // in the original, when inOriginal
        qsizetype length = 0;
        QStringView added; // the characters, when not inOriginal
    };
    template <typename Visit> void forEachSpan(Visit&& visit) const;

    qsizetype pieceCount() const { return static_cast<qsizetype>(m_pieces.size()); }

    // The text as runs of characters that hold on to their buffers, for reading in another thread
    // while this text goes on changing: a buffer that is appended to afterwards is copied first
    // (its characters are shared until then). Costs the piece list, not the characters.
    struct SharedRun
    {
        QString buffer; // when the run is not of the original
        std::shared_ptr<const ByteText> original; // when it is
        qsizetype start;
        qsizetype length;
    };
    std::vector<SharedRun> sharedRuns() const;
    // The characters of sharedRuns() in one string.
    static QString joined(const std::vector<SharedRun>& runs);

private:
    static constexpr int OriginalBuffer = -1;
    struct Piece
    {
        int buffer; // OriginalBuffer or an index into m_buffers
        qsizetype start;
        qsizetype length;
    };
    struct Location
    {
        std::size_t piece;
        qsizetype offset;
    };

    Location locate(qsizetype position) const;
    QStringView view(const Piece& piece) const;
    // The decoded chunk of the original around `position`, kept until another is asked for.
    const ByteText::Window& originalWindow(qsizetype position) const;
    // Whether two pieces, this text's and `other`'s, take their characters from the same store.
    bool sharesStore(const Piece& mine, const PieceText& other, const Piece& theirs) const;
    // Up to `most` characters of `piece` from `offset`; `keep` holds a decoded chunk they may
    // be read from for as long as the view is used.
    QStringView runOf(const Piece& piece, qsizetype offset, qsizetype most, QString& keep) const;
    void splitAt(qsizetype position, std::size_t& pieceIndex);
    int appendBuffer();

    std::shared_ptr<const ByteText> m_original;
    mutable ByteText::Window m_window { -1, {} };
    std::vector<std::shared_ptr<QString>> m_buffers;
    std::vector<Piece> m_pieces;
    qsizetype m_length = 0;
    int m_appendBuffer = -1;
};

template <typename Visit>
void PieceText::forEachRun(qsizetype position, qsizetype count, Visit&& visit) const
{
    if (count <= 0)
        return;
    Location where = locate(position);
    for (std::size_t i = where.piece; i < m_pieces.size() && count > 0; ++i) {
        const Piece& piece = m_pieces[i];
        const qsizetype offset = i == where.piece ? where.offset : 0;
        qsizetype take = std::min(piece.length - offset, count);
        count -= take;
        if (piece.buffer != OriginalBuffer) {
            visit(view(piece).sliced(offset, take));
            continue;
        }
        for (qsizetype unit = piece.start + offset; take > 0;) {
            // A copy of the window (shared, not copied), in case the visit reads other chunks.
            const ByteText::Window window = originalWindow(unit);
            const qsizetype run
                = std::min<qsizetype>(take, window.start + window.characters.size() - unit);
            visit(QStringView(window.characters).sliced(unit - window.start, run));
            unit += run;
            take -= run;
        }
    }
}

template <typename Same, typename Compare>
void PieceText::forEachAlignedRun(qsizetype position, const PieceText& other,
    qsizetype otherPosition, qsizetype count, Same&& same, Compare&& compare) const
{
    Location mine = locate(position);
    Location theirs = other.locate(otherPosition);
    while (count > 0 && mine.piece < m_pieces.size() && theirs.piece < other.m_pieces.size()) {
        const Piece& a = m_pieces[mine.piece];
        const Piece& b = other.m_pieces[theirs.piece];
        qsizetype step = std::min({ count, a.length - mine.offset, b.length - theirs.offset });
        bool going = true;
        if (sharesStore(a, other, b) && a.start + mine.offset == b.start + theirs.offset) {
            going = same(step);
        } else {
            QString keepMine;
            QString keepTheirs;
            const QStringView x = runOf(a, mine.offset, step, keepMine);
            const QStringView y = other.runOf(b, theirs.offset, x.size(), keepTheirs);
            step = y.size();
            going = compare(x.first(step), y);
        }
        if (!going)
            return;
        count -= step;
        mine.offset += step;
        theirs.offset += step;
        if (mine.offset == a.length) {
            ++mine.piece;
            mine.offset = 0;
        }
        if (theirs.offset == b.length) {
            ++theirs.piece;
            theirs.offset = 0;
        }
    }
}

template <typename Visit> void PieceText::forEachSpan(Visit&& visit) const
{
    for (const Piece& piece : m_pieces) {
        if (piece.buffer == OriginalBuffer)
            visit(Span { true, piece.start, piece.length, {} });
        else
            visit(Span { false, 0, piece.length, view(piece) });
    }
}

} // namespace quillet
