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
// piece measured once keeps its width across edits elsewhere in the line. What is on the screen and
// everything left of it is measured before it is shown, so it stands where the whole line would
// put it; a piece not yet measured (right of the screen, or in a line too long to measure up to
// the screen) counts as its characters times the font's average width.
//
// A line is as tall as the faces it is drawn with: the font's height, grown for a line that falls
// back to a taller face, so that it never runs into its neighbours while the others keep theirs.
// Heights are known for the lines laid out; any other line counts as the font's height.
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

    // The room of a line in the font alone: its baseline below its top, and its height.
    qreal ascent() const { return m_ascent; }
    int lineHeight() const;
    // The room of `line` as far as it is laid out, the font's where it is not.
    qreal ascentOf(qsizetype line) const;
    int heightOf(qsizetype line) const;
    // The height of `line`, laying out its first piece when nothing of it is yet.
    int layOutHeight(qsizetype line);
    // How much taller the lines [first, last) are than the font's height, as far as known.
    qreal extraHeightBetween(qsizetype first, qsizetype last) const;
    // Grows whenever a line's known height changes.
    quint64 heightsChanged() const { return m_heightsChanged; }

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
    // second (in the first where the second starts a run of a deeper bidi level), the end of the
    // line in the last.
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
        qreal ascent = -1; // the faces' room, known once measured
        qreal descent = -1;
        std::unique_ptr<QTextLayout> layout;
    };
    struct Line
    {
        std::vector<qsizetype> starts; // piece starts, and the line's length at the end
        std::vector<PieceState> pieces;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        // For a long line whose directions mix: each piece lies inside one run of a bidi
        // level, laid out in that level's direction, and `visual` lists the pieces from left to
        // right. Empty for a line of one direction, whose pieces stand in the text's order
        // (reversed for a right-to-left line).
        std::vector<unsigned char> levels;
        std::vector<qsizetype> visual;
        // The line's room from the pieces measured so far; the height 0 while none is.
        qreal ascent = 0;
        int height = 0;
    };

    Line& line(qsizetype line);
    // Cuts a long line whose directions mix at its bidi runs; false for a line of one direction.
    bool cutByLevels(Line& entry, qsizetype line, qsizetype lineStart, qsizetype length);
    Qt::LayoutDirection pieceDirection(const Line& entry, qsizetype piece) const;
    // The piece at the left and at the right end of a line.
    qsizetype leftmostPiece(const Line& entry) const;
    qsizetype rightmostPiece(const Line& entry) const;
    qsizetype visualPiece(const Line& entry, qsizetype visual) const;
    // Measures the pieces of a line from its left end up to `right`, or through `piece`, so that
    // what stands there stands where the whole line has it; a line too long for that keeps its
    // estimates.
    void measureLeftOf(qsizetype line, Line& entry, qreal right);
    void measureThrough(qsizetype line, Line& entry, qsizetype piece);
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
    // Takes the room of the line's measured pieces again.
    void updateHeight(Line& entry);
    int heightOf(const Line& entry) const;
    void forgetDependents(Line& entry, qsizetype lineStart, qsizetype piece);

    const PieceText& m_text;
    const LineIndex& m_lines;
    QFont m_font;
    qreal m_averageCharWidth = 8;
    qreal m_ascent = 12;
    qreal m_descent = 4;
    qreal m_leading = 0;
    QTextOption m_option;
    quint64 m_heightsChanged = 0;
    std::unordered_map<qsizetype, Line> m_cache;
};

} // namespace quillet
