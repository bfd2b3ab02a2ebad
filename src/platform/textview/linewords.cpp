/*
 * Answers word steps and double-click word selection for one line without laying out the whole
 * line: each query reads only a window of the line around the column, in its display form, and
 * asks QTextLayout or QTextDocument. The window starts FirstReach characters either side and its
 * reach grows fourfold until settled() finds the answer more than RuleContext characters inside
 * every edge the window cut, or the answer lies at a line end, which no cut can move. Windows are
 * clamped to [0, m_lineLength].
 */
#include "platform/textview/linewords.h"

#include "platform/text/piecetext.h"
#include "platform/textview/displayform.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace quillet {

namespace {

// The first window reaches this many characters either side of the column; each retry reaches four
// times further: 256, 1024, 4096 and so on.
constexpr qsizetype FirstReach = 256;
// Word rules look a few characters past a boundary ("e.g", "3,5").
constexpr qsizetype RuleContext = 4;

} // namespace

LineWords::LineWords(const PieceText& text, qsizetype lineStart, qsizetype lineLength)
    : m_text(text)
    , m_lineStart(lineStart)
    , m_lineLength(lineLength)
{ }

LineWords::Window LineWords::window(qsizetype column, qsizetype reach) const
{
    return { std::max<qsizetype>(column - reach, 0), std::min(m_lineLength, column + reach) };
}

bool LineWords::settled(const Window& window, qsizetype position) const
{
    // An edge that is the line's own start or end cannot change an answer; a cut edge settles only
    // positions more than RuleContext inside it. For example, the window [744, 1256] settles
    // positions 749 through 1251.
    return (window.from == 0 || position > window.from + RuleContext)
        && (window.to == m_lineLength || position < window.to - RuleContext);
}

qsizetype LineWords::next(qsizetype column) const
{
    // The loop ends at the latest once the window spans the whole line, where every position
    // counts as settled.
    for (qsizetype reach = FirstReach;; reach *= 4) {
        const Window around = window(column, reach);
        QTextLayout layout(
            toDisplayForm(m_text.mid(m_lineStart + around.from, around.to - around.from)));
        // The layout counts positions from the window's start, so the column goes in shifted by
        // `from` and the answer comes back shifted out.
        const qsizetype found = around.from
            + layout.nextCursorPosition(int(column - around.from), QTextLayout::SkipWords);
        if (settled(around, found) || found == m_lineLength)
            return found;
    }
}

qsizetype LineWords::previous(qsizetype column) const
{
    for (qsizetype reach = FirstReach;; reach *= 4) {
        const Window around = window(column, reach);
        QTextLayout layout(
            toDisplayForm(m_text.mid(m_lineStart + around.from, around.to - around.from)));
        const qsizetype found = around.from
            + layout.previousCursorPosition(int(column - around.from), QTextLayout::SkipWords);
        if (settled(around, found) || found == 0)
            return found;
    }
}

std::pair<qsizetype, qsizetype> LineWords::around(qsizetype column) const
{
    for (qsizetype reach = FirstReach;; reach *= 4) {
        const Window around = window(column, reach);
        // A document's cursor picks the word under a position exactly as text widgets do.
        QTextDocument document(
            toDisplayForm(m_text.mid(m_lineStart + around.from, around.to - around.from)));
        QTextCursor cursor(&document);
        cursor.setPosition(int(column - around.from));
        cursor.select(QTextCursor::WordUnderCursor);
        const qsizetype start = around.from + cursor.selectionStart();
        const qsizetype end = around.from + cursor.selectionEnd();
        if ((settled(around, start) || start == 0 || start == column)
            && (settled(around, end) || end == m_lineLength || end == column))
            return { start, end };
    }
}

} // namespace quillet
