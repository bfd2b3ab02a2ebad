#pragma once

#include <QFont>
#include <QTextLayout>

#include <memory>
#include <unordered_map>
#include <vector>

namespace quillet {

class LineIndex;
class PieceText;

// Layouts of the lines that are on the screen, made when first drawn and dropped when they scroll
// away or an edit changes them.
//
// A line is laid out in pieces: a short line is one piece, a long one a piece for every few
// thousand characters, cut where no cluster is split, so that a character typed into a line of
// megabytes shapes one piece again and not the whole line. A piece not yet laid out counts as its
// characters times the font's average width; its measured width takes over once it has been
// drawn.
class LineLayouts
{
public:
    // A line longer than this is laid out in pieces of about PieceLength characters.
    static constexpr qsizetype LongLine = 4096;
    static constexpr qsizetype PieceLength = 2048;

    LineLayouts(const PieceText& text, const LineIndex& lines);
    ~LineLayouts();

    void setFont(const QFont& font);
    const QFont& font() const { return m_font; }
    qreal averageCharWidth() const { return m_averageCharWidth; }

    // Forgets every layout, or those of one line, or of the lines from `line` on.
    void clear();
    void forgetLine(qsizetype line);
    void forgetFrom(qsizetype line);
    // Keeps the layouts of lines [first, last] and of `alsoKeep`, and drops the others.
    void keepOnly(qsizetype first, qsizetype last, qsizetype alsoKeep);

    struct Piece
    {
        qsizetype start = 0; // in the line
        qsizetype length = 0;
        qreal x = 0; // from the line's left edge
        const QTextLayout* layout = nullptr;
    };
    // The laid-out pieces of `line` that reach into [left, right), in line coordinates.
    std::vector<Piece> piecesIn(qsizetype line, qreal left, qreal right);
    // The laid-out piece of `line` that holds `column`; a column between two pieces is in the
    // second, the end of the line in the last.
    Piece pieceAt(qsizetype line, qsizetype column);
    // The laid-out piece of `line` under `x`.
    Piece pieceAtX(qsizetype line, qreal x);
    qreal lineWidth(qsizetype line);

    // Where the cached layouts of a line show other characters than the text's, described;
    // empty where they agree or the line has none.
    QString disagreement(qsizetype line) const;

    // Lays out a text, options and formats set, as one line that never wraps, and returns its
    // width.
    static qreal layOutAsOneLine(QTextLayout& layout);

    // The characters of [start, start + length) of a line, as the view shows them.
    QString shownText(qsizetype line, qsizetype start, qsizetype length) const;

private:
    struct Line
    {
        std::vector<qsizetype> starts; // piece starts, and the line's length at the end
        std::vector<qreal> widths; // a negative width is not yet measured
        std::vector<std::unique_ptr<QTextLayout>> layouts;
    };

    Line& line(qsizetype line);
    qsizetype pieceOf(const Line& entry, qsizetype column) const;
    qreal pieceX(const Line& entry, qsizetype piece) const;
    qreal pieceWidth(const Line& entry, qsizetype piece) const;
    const QTextLayout& layoutOf(qsizetype line, Line& entry, qsizetype piece);
    Piece pieceFor(qsizetype line, Line& entry, qsizetype piece);
    qsizetype clusterStartAtOrAfter(
        qsizetype lineStart, qsizetype lineLength, qsizetype column) const;

    const PieceText& m_text;
    const LineIndex& m_lines;
    QFont m_font;
    qreal m_averageCharWidth = 8;
    QTextOption m_option;
    std::unordered_map<qsizetype, Line> m_cache;
};

} // namespace quillet
