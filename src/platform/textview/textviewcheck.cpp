// The view's own check that it shows the text: its line breaks are the text's CR LF pairs, and
// every layout it keeps holds the characters of its part of the text.
#include "platform/textview/textview.h"

namespace quillet {

QString TextView::viewDisagreement(qsizetype first, qsizetype last) const
{
    if (m_lines.length() != m_text.length()) {
        return QStringLiteral("the line index counts %1 characters, the text has %2")
            .arg(m_lines.length())
            .arg(m_text.length());
    }
    // The lines at either edge of the change, one more either side for breaks joined or split
    // by it; the lines between came from one reading of the inserted text.
    first = std::clamp<qsizetype>(first - 1, 0, m_text.length());
    last = std::clamp<qsizetype>(last + 1, first, m_text.length());
    const qsizetype firstLine = m_lines.lineOf(first);
    const qsizetype lastLine = m_lines.lineOf(last);
    for (const qsizetype edge : { firstLine, lastLine }) {
        const qsizetype from = std::max<qsizetype>(edge - 1, edge == lastLine ? firstLine + 2 : 0);
        const qsizetype to = std::min(edge + 1, m_lines.lineCount() - 1);
        for (qsizetype line = from; line <= to; ++line) {
            const QString found = lineDisagreement(line, first, last);
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

QString TextView::lineDisagreement(qsizetype line, qsizetype first, qsizetype last) const
{
    const qsizetype end = m_lines.lineEnd(line);
    if (line + 1 < m_lines.lineCount()
        && (m_text.mid(end, 2) != QLatin1String("\r\n") || m_lines.lineStart(line + 1) != end + 2))
        return QStringLiteral("line %1 ends at %2 where the text has no line break")
            .arg(line)
            .arg(end);
    // Within the changed part, no CR LF pair may hide inside a line.
    const qsizetype from = std::max(m_lines.lineStart(line), first);
    const qsizetype to = std::min(end, last);
    if (from < to && m_text.mid(from, to - from).contains(QLatin1String("\r\n")))
        return QStringLiteral("line %1 holds a line break of the text").arg(line);
    return m_layouts.disagreement(line);
}

void TextView::rebuildView()
{
    m_lines = LineIndex(m_text);
    m_layouts.clear();
    setSelection(m_caret.anchor(), m_caret.caret());
    updateScrollBars();
    viewport()->update();
}

} // namespace quillet
