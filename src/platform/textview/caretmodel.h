#pragma once

#include <QtGlobal>

#include <optional>
#include <utility>

namespace quillet {

class LineIndex;
class PieceText;

// The caret and the selection over a text and its line index, and the steps a key takes from an
// offset, without a widget: what the view shows and scrolls to follows from here.
//
// Offsets count a line break as CR LF, two characters; the caret and the anchor never stand
// between the CR and the LF of a break. A step moves by a grapheme cluster or by a word of the
// whole line, in the text's order; which way a key goes on the screen is the view's to decide
// from the line's direction.
class CaretModel
{
public:
    CaretModel(const PieceText& text, const LineIndex& lines);

    qsizetype caret() const { return m_caret; }
    qsizetype anchor() const { return m_anchor; }
    qsizetype selectionStart() const { return std::min(m_caret, m_anchor); }
    qsizetype selectionEnd() const { return std::max(m_caret, m_anchor); }
    bool hasSelection() const { return m_caret != m_anchor; }
    // Selects from `anchor` to `caret`, each clamped to the text and moved out of a break;
    // false when nothing changed. Either way Up and Down aim afresh.
    bool select(qsizetype anchor, qsizetype caret);
    // After the text changed under the caret: both ends where `offset` is now.
    void collapseTo(qsizetype offset);

    // Where Up and Down aim, so a short line on the way does not pull the caret left for good.
    std::optional<qreal> aim() const { return m_aim; }
    void setAim(std::optional<qreal> x) { m_aim = x; }

    // `offset` clamped to the text and moved past the CR of a break it splits.
    qsizetype snapped(qsizetype offset) const;

    enum class Unit { Cluster, Word };
    // The next or previous caret position in the text's order, over line breaks too.
    qsizetype next(qsizetype offset, Unit unit) const;
    qsizetype previous(qsizetype offset, Unit unit) const;
    // The word a double click at caret position `offset` takes, and the line of a triple click.
    std::pair<qsizetype, qsizetype> wordAt(qsizetype offset) const;
    std::pair<qsizetype, qsizetype> lineAt(qsizetype offset) const;

private:
    const PieceText& m_text;
    const LineIndex& m_lines;
    qsizetype m_caret = 0;
    qsizetype m_anchor = 0;
    std::optional<qreal> m_aim;
};

} // namespace quillet
