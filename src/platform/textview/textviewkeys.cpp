// The keys that move the caret and extend the selection in the text view.
#include "platform/textview/textview.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextLine>

namespace quillet {

namespace {

// Turns the standard caret and selection keys into caret moves for TextView. keyPressEvent passes
// each key to moveByKey, which finds the first KeyMoves entry the event matches and computes a
// target offset from it. A plain move places the caret there; a selecting move keeps the anchor
// and extends the selection to the target. Left, Right and the word keys are mirrored on
// right-to-left lines. Up, Down and the page keys keep a horizontal aim in m_caret, so that a run
// of them stays near one x. isTextEditingKey separately reports which keys count as text editing.
enum class Move {
    NextCharacter,
    PreviousCharacter,
    NextWord,
    PreviousWord,
    NextLine,
    PreviousLine,
    NextPage,
    PreviousPage,
    StartOfLine,
    EndOfLine,
    StartOfText,
    EndOfText,
    All,
};

// One table row: a platform standard key, the move it makes, and whether it extends the selection
// from the current anchor instead of collapsing it.
struct KeyMove
{
    QKeySequence::StandardKey key;
    Move move;
    bool select;
};

// find_if takes the first entry that matches. The block keys share the line moves, so Start or End
// of block acts on the view's line. Only SelectAll yields Move::All.
constexpr KeyMove KeyMoves[] = {
    { QKeySequence::MoveToNextChar, Move::NextCharacter, false },
    { QKeySequence::SelectNextChar, Move::NextCharacter, true },
    { QKeySequence::MoveToPreviousChar, Move::PreviousCharacter, false },
    { QKeySequence::SelectPreviousChar, Move::PreviousCharacter, true },
    { QKeySequence::MoveToNextWord, Move::NextWord, false },
    { QKeySequence::SelectNextWord, Move::NextWord, true },
    { QKeySequence::MoveToPreviousWord, Move::PreviousWord, false },
    { QKeySequence::SelectPreviousWord, Move::PreviousWord, true },
    { QKeySequence::MoveToNextLine, Move::NextLine, false },
    { QKeySequence::SelectNextLine, Move::NextLine, true },
    { QKeySequence::MoveToPreviousLine, Move::PreviousLine, false },
    { QKeySequence::SelectPreviousLine, Move::PreviousLine, true },
    { QKeySequence::MoveToNextPage, Move::NextPage, false },
    { QKeySequence::SelectNextPage, Move::NextPage, true },
    { QKeySequence::MoveToPreviousPage, Move::PreviousPage, false },
    { QKeySequence::SelectPreviousPage, Move::PreviousPage, true },
    { QKeySequence::MoveToStartOfLine, Move::StartOfLine, false },
    { QKeySequence::SelectStartOfLine, Move::StartOfLine, true },
    { QKeySequence::MoveToStartOfBlock, Move::StartOfLine, false },
    { QKeySequence::SelectStartOfBlock, Move::StartOfLine, true },
    { QKeySequence::MoveToEndOfLine, Move::EndOfLine, false },
    { QKeySequence::SelectEndOfLine, Move::EndOfLine, true },
    { QKeySequence::MoveToEndOfBlock, Move::EndOfLine, false },
    { QKeySequence::SelectEndOfBlock, Move::EndOfLine, true },
    { QKeySequence::MoveToStartOfDocument, Move::StartOfText, false },
    { QKeySequence::SelectStartOfDocument, Move::StartOfText, true },
    { QKeySequence::MoveToEndOfDocument, Move::EndOfText, false },
    { QKeySequence::SelectEndOfDocument, Move::EndOfText, true },
    { QKeySequence::SelectAll, Move::All, true },
};

// These standard keys count as editing keys even with modifiers. They are consulted only when the
// modifiers are not exactly none, Shift or Keypad.
constexpr QKeySequence::StandardKey EditingKeys[] = { QKeySequence::Copy, QKeySequence::Paste,
    QKeySequence::Cut, QKeySequence::Redo, QKeySequence::Undo, QKeySequence::MoveToNextWord,
    QKeySequence::MoveToPreviousWord, QKeySequence::MoveToStartOfDocument,
    QKeySequence::MoveToEndOfDocument, QKeySequence::SelectNextWord,
    QKeySequence::SelectPreviousWord, QKeySequence::SelectStartOfLine,
    QKeySequence::SelectEndOfLine, QKeySequence::SelectStartOfBlock, QKeySequence::SelectEndOfBlock,
    QKeySequence::SelectStartOfDocument, QKeySequence::SelectEndOfDocument, QKeySequence::SelectAll,
    QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord, QKeySequence::DeleteEndOfLine };

} // namespace

// With no modifier, Shift alone or Keypad alone, any character key counts, because Qt gives all of
// them key codes below Key_Escape. The listed navigation and editing keys count too. Any other
// modifier mix is decided by EditingKeys.
bool TextView::isTextEditingKey(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    if (modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier
        || modifiers == Qt::KeypadModifier) {
        if (key.key() < Qt::Key_Escape)
            return true;
        switch (key.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Delete:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Backspace:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Tab:
            return true;
        default:
            return false;
        }
    }
    return std::any_of(std::begin(EditingKeys), std::end(EditingKeys),
        [&](QKeySequence::StandardKey standard) { return key.matches(standard); });
}

// Asks the caret model for the neighbouring boundary of the given unit, after the offset or before
// it.
qsizetype TextView::stepFrom(qsizetype offset, Toward toward, CaretModel::Unit unit) const
{
    return toward == Toward::End ? m_caret.next(offset, unit) : m_caret.previous(offset, unit);
}

qsizetype TextView::verticalStep(qsizetype offset, qsizetype lines) const
{
    // pieceAtX needs a non-const m_layouts, so this const method reaches it through self.
    auto* self = const_cast<TextView*>(this);
    const qsizetype line = m_lines.lineOf(offset);
    const qsizetype target = std::clamp<qsizetype>(line + lines, 0, m_lines.lineCount() - 1);
    if (target == line)
        return lines < 0 ? m_lines.lineStart(line) : m_lines.lineEnd(line);
    const qreal x = m_caret.aim().value_or(caretRect(offset).left() - textLeft());
    const LineLayouts::Piece piece = self->m_layouts.pieceAtX(target, x);
    // The result is the target line's start, plus the piece's first column, plus the column that x
    // falls on within the piece's single laid-out line, measured from the piece's left edge.
    return m_lines.lineStart(target) + piece.start + piece.layout->lineAt(0).xToCursor(x - piece.x);
}

bool TextView::moveByKey(QKeyEvent& event)
{
    const auto found = std::find_if(std::begin(KeyMoves), std::end(KeyMoves),
        [&](const KeyMove& move) { return event.matches(move.key); });
    if (found == std::end(KeyMoves))
        return false;
    // Any pending input-method text is committed at the old caret before the caret moves.
    commitComposition();
    m_showStartWhenSized = false;
    const qsizetype line = m_lines.lineOf(m_caret.caret());
    // Left and Right, with Ctrl or without, follow the line's own direction.
    const bool rightToLeft = m_layouts.direction(line) == Qt::RightToLeft;
    // The flag is flipped on right-to-left lines. For example, Right (MoveToNextChar) on such a
    // line gives false, so the caret steps to the previous cluster.
    const bool towardsEnd = (found->move == Move::NextCharacter) != rightToLeft;
    const bool wordTowardsEnd = (found->move == Move::NextWord) != rightToLeft;
    // Set only by the vertical moves. It is stored again once the caret is placed, so the next Up
    // or Down starts from the same x.
    std::optional<qreal> keepX;
    qsizetype target = m_caret.caret();
    qsizetype anchor = m_caret.anchor();
    switch (found->move) {
    case Move::NextCharacter:
    case Move::PreviousCharacter:
        // A plain Left or Right with a selection only collapses it, to the selection's edge on the
        // side of the move.
        if (hasSelection() && !found->select)
            target = towardsEnd ? selectionEnd() : selectionStart();
        else
            target = stepFrom(m_caret.caret(), towardsEnd ? Toward::End : Toward::Start,
                CaretModel::Unit::Cluster);
        break;
    case Move::NextWord:
    case Move::PreviousWord:
        target = stepFrom(
            m_caret.caret(), wordTowardsEnd ? Toward::End : Toward::Start, CaretModel::Unit::Word);
        break;
    case Move::NextLine:
    case Move::PreviousLine:
    case Move::NextPage:
    case Move::PreviousPage: {
        // A page is as many lines as the view shows. PageDown by a 30-line page moves 30 lines,
        // and the scroll bar value moves by the same amount.
        const qsizetype page = visibleLineCount();
        qsizetype lines = 1;
        if (found->move == Move::PreviousLine)
            lines = -1;
        else if (found->move == Move::NextPage)
            lines = page;
        else if (found->move == Move::PreviousPage)
            lines = -page;
        // The first vertical key of a run takes the caret's x relative to the text's left edge.
        // Later keys reuse the stored aim.
        keepX = m_caret.aim().value_or(caretRect(m_caret.caret()).left() - textLeft());
        m_caret.setAim(keepX);
        target = verticalStep(m_caret.caret(), lines);
        if (found->move == Move::NextPage || found->move == Move::PreviousPage) {
            // The page turns and the caret keeps its place on the screen.
            QScrollBar* vertical = verticalScrollBar();
            vertical->setValue(vertical->value() + int(lines));
        }
        break;
    }
    case Move::StartOfLine:
        target = m_lines.lineStart(line);
        break;
    case Move::EndOfLine:
        target = m_lines.lineEnd(line);
        break;
    case Move::StartOfText:
        target = 0;
        break;
    case Move::EndOfText:
        target = m_text.length();
        break;
    // The anchor goes to the text's start and the caret to its end.
    case Move::All:
        anchor = 0;
        target = m_text.length();
        break;
    }
    if (found->select || found->move == Move::All)
        setSelection(anchor, target);
    else
        setCaret(target);
    if (keepX)
        m_caret.setAim(keepX);
    // The caret is brought into view after every handled move. Only selecting moves hand the new
    // selection on through offerSelection.
    ensureCaretVisible();
    if (found->select)
        offerSelection();
    return true;
}

// Keys with no KeyMoves entry go to QAbstractScrollArea's own handling.
void TextView::keyPressEvent(QKeyEvent* event)
{
    if (moveByKey(*event)) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

} // namespace quillet
