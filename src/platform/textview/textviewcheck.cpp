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
    // The lines around the change, one more either side for breaks joined or split by it.
    first = std::clamp<qsizetype>(first - 1, 0, m_text.length());
    last = std::clamp<qsizetype>(last + 1, first, m_text.length());
    const qsizetype firstLine = std::max<qsizetype>(m_lines.lineOf(first) - 1, 0);
    const qsizetype lastLine = std::min(m_lines.lineOf(last) + 1, m_lines.lineCount() - 1);
    for (qsizetype line = firstLine; line <= lastLine; ++line) {
        const qsizetype end = m_lines.lineEnd(line);
        if (line + 1 < m_lines.lineCount()
            && (m_text.mid(end, 2) != QLatin1String("\r\n")
                || m_lines.lineStart(line + 1) != end + 2))
            return QStringLiteral("line %1 ends at %2 where the text has no line break")
                .arg(line)
                .arg(end);
        // Within the changed part, no CR LF pair may hide inside a line.
        const qsizetype from = std::max(m_lines.lineStart(line), first);
        const qsizetype to = std::min(end, last);
        if (from < to && m_text.mid(from, to - from).contains(QLatin1String("\r\n")))
            return QStringLiteral("line %1 holds a line break of the text").arg(line);
        const QString layouts = m_layouts.disagreement(line);
        if (!layouts.isEmpty())
            return layouts;
    }
    return {};
}

void TextView::rebuildView()
{
    m_lines = LineIndex(m_text);
    m_layouts.clear();
    setSelection(m_anchor, m_caret);
    updateScrollBars();
    viewport()->update();
}

} // namespace quillet
