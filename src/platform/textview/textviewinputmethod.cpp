// Input methods in the text view: what they commit goes through the one edit call, and the text
// they are still composing shows in place without being part of the text.
#include "platform/textview/textview.h"

#include "platform/textview/typedtext.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>

namespace quillet {

namespace {

// An input method reads the caret's line; of a very long one, this much either side.
constexpr qsizetype SurroundingReach = 1024;

} // namespace

void TextView::inputMethodEvent(QInputMethodEvent* event)
{
    const bool commits = !event->commitString().isEmpty() || event->replacementLength() > 0;
    const bool preeditStarts = !event->preeditString().isEmpty() && m_preedit.isEmpty();
    // Input begins by taking the selection away.
    if ((commits || preeditStarts) && hasSelection())
        replace(selectionStart(), selectionEnd() - selectionStart(), QString());
    if (commits) {
        // A commit may replace a range around the caret, given relative to it within its line.
        const qsizetype line = m_lines.lineOf(m_caret.caret());
        const qsizetype lineStart = m_lines.lineStart(line);
        const qsizetype lineEnd = m_lines.lineEnd(line);
        const qsizetype from
            = std::clamp(m_caret.caret() + event->replacementStart(), lineStart, lineEnd);
        const qsizetype to = std::clamp(from + event->replacementLength(), from, lineEnd);
        replace(from, to - from, typedToDocumentText(event->commitString()));
    }
    m_preedit = event->preeditString();
    m_preeditAttributes = event->attributes();
    m_preeditCaret = int(m_preedit.size());
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor)
            m_preeditCaret = attribute.start;
    }
    viewport()->update();
    ensureCaretVisible();
    event->accept();
}

void TextView::commitComposition()
{
    if (m_preedit.isEmpty())
        return;
    // The input method is asked first, as it may finish the text itself (and send it here).
    QGuiApplication::inputMethod()->commit();
    if (m_preedit.isEmpty())
        return;
    const QString composed = m_preedit;
    m_preedit.clear();
    m_preeditAttributes.clear();
    replace(m_caret.caret(), 0, typedToDocumentText(composed));
    QGuiApplication::inputMethod()->reset();
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    const qsizetype line = m_lines.lineOf(m_caret.caret());
    const qsizetype lineStart = m_lines.lineStart(line);
    const qsizetype lineEnd = m_lines.lineEnd(line);
    const qsizetype from = std::max(lineStart, m_caret.caret() - SurroundingReach);
    const qsizetype to = std::min(lineEnd, m_caret.caret() + SurroundingReach);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImCursorRectangle:
        return caretRect(m_caret.caret()).toAlignedRect().translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return int(m_caret.caret() - from);
    case Qt::ImAnchorPosition:
        return int(std::clamp(m_caret.anchor(), from, to) - from);
    case Qt::ImAbsolutePosition:
        return m_caret.caret();
    case Qt::ImSurroundingText:
        return m_layouts.shownText(line, from - lineStart, to - from);
    case Qt::ImTextBeforeCursor:
        return m_layouts.shownText(line, from - lineStart, m_caret.caret() - from);
    case Qt::ImTextAfterCursor:
        return m_layouts.shownText(line, m_caret.caret() - lineStart, to - m_caret.caret());
    case Qt::ImCurrentSelection: {
        const qsizetype first = std::clamp(selectionStart(), from, to);
        const qsizetype last = std::clamp(selectionEnd(), from, to);
        return m_layouts.shownText(line, first - lineStart, last - first);
    }
    case Qt::ImMaximumTextLength:
        return QVariant();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

} // namespace quillet
