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
// thousand characters (LineCuts), so that a character typed into a line of megabytes shapes one
// piece again and not the whole line. What the cuts must never change, they do not: the line's
// direction is decided once for the whole line, tab stops run on from the line's start, and a
// piece measured once keeps its width across edits elsewhere in the line. A piece not yet measured
// counts as its characters times the font's average width.
//
// Every line has the same height, grown to fit the tallest face any layout has drawn with, so
// that a line set in a fallback face never runs into its neighbours.
class LineLayouts
{
public:
    LineLayouts(const PieceText& text, const LineIndex& lines);
    ~LineLayouts();

    void setFont(const QFont& font);
    const QFont& font() const { return m_font; }
    qreal averageCharWidth() const { return m_averageCharWidth; }
    // Tab stops stand every eight average characters of the font.
    static qreal tabStopDistance(const QFont& font);

    // The room of every line: its baseline below its top, and its height.
    qreal ascent() const { return m_ascent; }
    int lineHeight() const;

    // Forgets every layout, or those of one line, or of the lines from `line` on.
    void clear();
    void forgetLine(qsizetype line);
    void forgetFrom(qsizetype line);
    // An edit that replaced `removed` characters at `column` of a line with `inserted` ones and
    // left it one line: the pieces it did not touch keep their measured widths.
    void lineChanged(qsizetype line, qsizetype column, qsizetype removed, qsizetype inserted);
    // Keeps the layouts of lines [first, last] and of those in `alsoKeep`, and drops the others;
    // long lines keep their pieces' widths.
    void keepOnly(qsizetype first, qsizetype last, std::initializer_list<qsizetype> alsoKeep);

    struct Piece
    {
        qsizetype start = 0; // in the line
        qsizetype length = 0;
        // Where the piece starts, from the line's left edge.
        qreal x = 0;
        const QTextLayout* layout = nullptr;
        // The layout's line, drawn with its baseline at the line's baseline.
        qreal top(qreal lineAscent) const { return lineAscent - layout->lineAt(0).ascent(); }
    };
    // The laid-out pieces of `line` that reach into [left, right), in line coordinates. Pieces
    // measured on the way move those after them; the result is where everything then stands.
    std::vector<Piece> piecesIn(qsizetype line, qreal left, qreal right);
    // The laid-out piece of `line` that holds `column`; a column between two pieces is in the
    // second, the end of the line in the last.
    Piece pieceAt(qsizetype line, qsizetype column);
    // The laid-out piece of `line` under `x`.
    Piece pieceAtX(qsizetype line, qreal x);
    // Measures the pieces of `line` around `column`, `reach` pixels either side, so that what is
    // shown there will not move when it is drawn.
    void measureAround(qsizetype line, qsizetype column, qreal reach);
    // Measures up to `count` pieces of a line not yet measured, from its start; false when none
    // was left.
    bool measureSome(qsizetype line, qsizetype count);
    qreal lineWidth(qsizetype line);
    bool isMeasured(qsizetype line);
    bool isCached(qsizetype line) const { return m_cache.count(line) > 0; }
    // The widest of the lines at hand, as far as they are measured.
    qreal widestCached() const;
    Qt::LayoutDirection direction(qsizetype line);

    // Where the cached layouts of a line show other characters than the text's, described;
    // empty where they agree or the line has none.
    QString disagreement(qsizetype line) const;

    // Lays out a text, options and formats set, as one line that never wraps, placed `x` right of
    // its origin, and returns its width.
    static qreal layOutAsOneLine(QTextLayout& layout, qreal x = 0);

    // The characters of [start, start + length) of a line, as the view shows them.
    QString shownText(qsizetype line, qsizetype start, qsizetype length) const;

private:
    struct PieceState
    {
        qreal width = -1; // not yet measured while negative
        qreal phase = 0; // how far past a tab stop the piece starts
        bool holdsTab = false; // known once measured
        std::unique_ptr<QTextLayout> layout;
    };
    struct Line
    {
        std::vector<qsizetype> starts; // piece starts, and the line's length at the end
        std::vector<PieceState> pieces;
        Qt::LayoutDirection direction = Qt::LeftToRight;
    };

    Line& line(qsizetype line);
    qsizetype pieceOf(const Line& entry, qsizetype column) const;
    qreal pieceLeft(const Line& entry, qsizetype piece) const;
    std::vector<qreal> pieceLefts(const Line& entry) const;
    qreal pieceWidth(const Line& entry, qsizetype piece) const;
    qreal tabStop() const;
    qreal phaseOf(qsizetype line, Line& entry, qsizetype piece);
    void measure(qsizetype line, Line& entry, qsizetype piece);
    const QTextLayout& layoutOf(qsizetype line, Line& entry, qsizetype piece);
    Piece pieceFor(qsizetype line, Line& entry, qsizetype piece);
    std::unique_ptr<QTextLayout> makeLayout(
        qsizetype line, const Line& entry, qsizetype piece, qreal phase);
    void grow(const QTextLayout& layout);
    void forgetDependents(Line& entry, qsizetype lineStart, qsizetype piece);

    const PieceText& m_text;
    const LineIndex& m_lines;
    QFont m_font;
    qreal m_averageCharWidth = 8;
    qreal m_ascent = 12;
    qreal m_descent = 4;
    qreal m_leading = 0;
    QTextOption m_option;
    std::unordered_map<qsizetype, Line> m_cache;
};

} // namespace quillet
