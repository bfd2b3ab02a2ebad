#pragma once

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace quillet {

// A text held as pieces of shared, append-only buffers. Copying one costs its piece list, not its
// characters, so the document can keep several versions of a 50 MB text (the undo snapshots) and
// still take a keystroke without copying the whole of it.
class PieceText
{
public:
    PieceText() = default;
    explicit PieceText(QString text);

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
    // order.
    template <typename Visit>
    void forEachRun(qsizetype position, qsizetype count, Visit&& visit) const;

    qsizetype pieceCount() const { return static_cast<qsizetype>(m_pieces.size()); }

    // The text as runs of characters that hold on to their buffers, for reading in another thread
    // while this text goes on changing: a buffer that is appended to afterwards is copied first
    // (its characters are shared until then). Costs the piece list, not the characters.
    struct SharedRun
    {
        QString buffer;
        qsizetype start;
        qsizetype length;
    };
    std::vector<SharedRun> sharedRuns() const;
    // The characters of sharedRuns() in one string.
    static QString joined(const std::vector<SharedRun>& runs);

private:
    struct Piece
    {
        int buffer;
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
    void splitAt(qsizetype position, std::size_t& pieceIndex);
    int appendBuffer();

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
        QStringView run = view(m_pieces[i]).mid(i == where.piece ? where.offset : 0);
        if (run.size() > count)
            run = run.first(count);
        visit(run);
        count -= run.size();
    }
}

} // namespace quillet
