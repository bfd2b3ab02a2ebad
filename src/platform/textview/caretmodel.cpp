#include "platform/textview/caretmodel.h"

#include "platform/text/piecetext.h"
#include "platform/textview/displayform.h"
#include "platform/textview/lineindex.h"
#include "platform/textview/linewords.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace quillet {

namespace {

// A cluster is decided by a few characters around it; only a run of regional indicators, which
// pair up from the start of the run, needs more of the line.
constexpr qsizetype ClusterReach = 64;

bool isRegionalIndicatorHalf(QChar c)
{
    return c.unicode() == 0xD83C || (c.unicode() >= 0xDDE6 && c.unicode() <= 0xDDFF);
}

// The next or previous grapheme boundary of a line from `column`, as the view draws the line.
// The boundaries are found in a window around the column; where the one found is the window's own
// edge, which a cluster longer than the window may straddle, the window grows until the step
// ends inside it or at the line's ends.
qsizetype clusterStep(
    const PieceText& text, qsizetype lineStart, qsizetype length, qsizetype column, bool forward)
{
    for (qsizetype reach = ClusterReach;; reach *= 4) {
        qsizetype from = std::max<qsizetype>(column - reach, 0);
        while (from > 0 && isRegionalIndicatorHalf(text.at(lineStart + from - 1)))
            from = std::max<qsizetype>(from - reach, 0);
        // A window never starts or ends between the halves of a character.
        if (from > 0 && text.at(lineStart + from).isLowSurrogate())
            --from;
        qsizetype to = std::min(length, column + reach);
        if (to < length && text.at(lineStart + to).isLowSurrogate())
            ++to;
        // As shown: a stand-in takes the marks after it, as the character it stands for would not.
        QString window = text.mid(lineStart + from, to - from);
        showStandIns(window);
        QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, window);
        clusters.setPosition(column - from);
        const qsizetype found = forward ? clusters.toNextBoundary() : clusters.toPreviousBoundary();
        const qsizetype step = found < 0 ? (forward ? to : from) : from + found;
        const bool atWindowEdge = forward ? step >= to && to < length : step <= from && from > 0;
        if (!atWindowEdge)
            return step;
    }
}
} // namespace

CaretModel::CaretModel(const PieceText& text, const LineIndex& lines)
    : m_text(text)
    , m_lines(lines)
{ }

qsizetype CaretModel::snapped(qsizetype offset) const
{
    offset = std::clamp<qsizetype>(offset, 0, m_text.length());
    if (offset > 0 && offset < m_text.length() && m_text.at(offset - 1) == u'\r'
        && m_text.at(offset) == u'\n')
        ++offset;
    return offset;
}

bool CaretModel::select(qsizetype anchor, qsizetype caret)
{
    anchor = snapped(anchor);
    caret = snapped(caret);
    m_aim.reset();
    if (anchor == m_anchor && caret == m_caret)
        return false;
    m_anchor = anchor;
    m_caret = caret;
    return true;
}

void CaretModel::collapseTo(qsizetype offset)
{
    m_anchor = m_caret = snapped(offset);
    m_aim.reset();
}

qsizetype CaretModel::next(qsizetype offset, Unit unit) const
{
    const qsizetype line = m_lines.lineOf(offset);
    const qsizetype start = m_lines.lineStart(line);
    const qsizetype end = m_lines.lineEnd(line);
    if (offset >= end)
        return line + 1 < m_lines.lineCount() ? m_lines.lineStart(line + 1) : offset;
    if (unit == Unit::Word)
        return start + LineWords(m_text, start, end - start).next(offset - start);
    return start + clusterStep(m_text, start, end - start, offset - start, true);
}

qsizetype CaretModel::previous(qsizetype offset, Unit unit) const
{
    const qsizetype line = m_lines.lineOf(offset);
    const qsizetype start = m_lines.lineStart(line);
    const qsizetype end = m_lines.lineEnd(line);
    if (offset <= start)
        return line > 0 ? m_lines.lineEnd(line - 1) : offset;
    const qsizetype column = std::min(offset, end) - start;
    if (unit == Unit::Word)
        return start + LineWords(m_text, start, end - start).previous(column);
    return start + clusterStep(m_text, start, end - start, column, false);
}

std::pair<qsizetype, qsizetype> CaretModel::wordAt(qsizetype offset) const
{
    const qsizetype line = m_lines.lineOf(offset);
    const qsizetype start = m_lines.lineStart(line);
    const qsizetype length = m_lines.lineEnd(line) - start;
    const auto [wordStart, wordEnd]
        = LineWords(m_text, start, length).around(std::min(offset - start, length));
    return { start + wordStart, start + wordEnd };
}

std::pair<qsizetype, qsizetype> CaretModel::lineAt(qsizetype offset) const
{
    const qsizetype line = m_lines.lineOf(offset);
    return { m_lines.lineStart(line), m_lines.lineEnd(line) };
}

} // namespace quillet
