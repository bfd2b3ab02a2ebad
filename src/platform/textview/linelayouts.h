#pragma once

#include <QFont>
#include <QTextLayout>

#include <map>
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
// put it. The widths are kept as sums over the pieces in their visual order, so that finding the
// piece at an x or the x of a piece costs a few steps however long the line, and a line is
// measured once. Measuring what lies left of the screen is bounded a turn (refillBudget): past
// that, in a line of hundreds of megabytes, a piece not yet measured counts as its characters
// times the width of a character in what was measured of the line (the font's average where
// nothing was), until the view measures the rest when idle. Pieces right of the screen count so
// too.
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

    // Forgets every layout, or those of one line.
    void clear();
    void forgetLine(qsizetype line);
    // Drops the layouts of `line`, keeping what was measured of a long line and the width of a
    // wide one.
    void forgetLayouts(qsizetype line);
    // An edit replaced lines [first, last] and changed the line count by `shift`: their layouts
    // go, and those of the lines after them move with them, widths kept.
    void linesReplaced(qsizetype first, qsizetype last, qsizetype shift);
    // How many characters left of what is shown may still be measured before the next refill:
    // the view refills once an event, so a key or a paint never measures more than that.
    void refillBudget();
    bool budgetSpent() const { return m_budget <= 0; }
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
    // Measures pieces of a line not yet measured, from its left end, until about `characters`
    // are; returns how many were, 0 when the line was measured already.
    qsizetype measureSome(qsizetype line, qsizetype characters);
    qreal lineWidth(qsizetype line);
    bool isMeasured(qsizetype line);
    bool isCached(qsizetype line) const { return m_cache.count(line) > 0; }
    // Lines measured whole at least this wide are remembered after their layouts go, for the
    // widest line: a narrower one never widens the view's range.
    void setWideFrom(qreal width) { m_wideFrom = width; }
    // Whether the whole width of `line` is known, held or remembered.
    bool isWidthKnown(qsizetype line) const;
    // The widest of the lines at hand and of those remembered, as far as they are measured.
    qreal widestKnown() const;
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
    // Sums of a value over the pieces in visual order, changed one piece at a time.
    class Sums
    {
    public:
        void reset(std::size_t count) { m_tree.assign(count + 1, 0); }
        void add(std::size_t place, qreal value);
        // The sum over the places before `place`.
        qreal before(std::size_t place) const;
        const std::vector<qreal>& tree() const { return m_tree; }

    private:
        std::vector<qreal> m_tree;
    };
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
        std::vector<qsizetype> visualPlace; // each piece's place in `visual`
        // The measured widths, and the characters of the pieces not measured, by visual place.
        Sums widths;
        Sums unmeasured;
        qreal measuredWidth = 0;
        qreal measuredCharacters = 0;
        qreal unmeasuredCharacters = 0;
        // Every visual place before this one is measured.
        qsizetype measuredFrom = 0;
        // The pieces that may hold a layout.
        std::vector<qsizetype> laidOut;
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
    qsizetype visualPlace(const Line& entry, qsizetype piece) const;
    // Measures the pieces of a line from its left end up to `right`, or through `piece`, so that
    // what stands there stands where the whole line has it, as far as the budget reaches.
    void measureLeftOf(qsizetype line, Line& entry, qreal right);
    void measureThrough(qsizetype line, Line& entry, qsizetype piece);
    void measureLeft(qsizetype line, Line& entry, qsizetype beforePlace, qreal right);
    qsizetype pieceOf(const Line& entry, qsizetype column) const;
    // The width of a character where nothing is measured yet.
    qreal estimatedCharWidth(const Line& entry) const;
    qreal leftOfPlace(const Line& entry, qsizetype place) const;
    qreal pieceLeft(const Line& entry, qsizetype piece) const;
    qreal pieceWidth(const Line& entry, qsizetype piece) const;
    qreal widthOf(const Line& entry) const;
    // The visual place of the piece under `x`: the last whose left edge is at or before it.
    qsizetype placeAtX(const Line& entry, qreal x) const;
    // The sums of a line cut afresh or edited, taken from its pieces' states.
    void resetSums(Line& entry);
    void setUnmeasured(Line& entry, qsizetype piece);
    void setLayout(Line& entry, qsizetype piece, std::unique_ptr<QTextLayout> layout);
    // Drops the layouts of a line's pieces outside [first, last].
    void dropLayouts(Line& entry, qsizetype first, qsizetype last);
    // Remembers the width of a line measured whole, if it is wide.
    void noteWidth(qsizetype line, const Line& entry);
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
    qsizetype m_budget = 0;
    qreal m_wideFrom = 0;
    std::unordered_map<qsizetype, Line> m_cache;
    // The widths of wide lines measured whole, kept when their layouts go.
    std::map<qsizetype, qreal> m_wideLines;
    // The widest of them, or -1 until counted again.
    mutable qreal m_widestRemembered = -1;
};

} // namespace quillet
