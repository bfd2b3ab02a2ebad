// Drawing the text view: the lines on the screen from their cached layouts, the selection, the
// caret or the drop marker, and an input method's text in place.
#include "platform/textview/textview.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>

namespace quillet {

namespace {

QList<QTextLayout::FormatRange> preeditFormats(
    const QList<QInputMethodEvent::Attribute>& attributes, int at)
{
    QList<QTextLayout::FormatRange> formats;
    for (const QInputMethodEvent::Attribute& attribute : attributes) {
        if (attribute.type != QInputMethodEvent::TextFormat)
            continue;
        const QTextCharFormat format = attribute.value.value<QTextFormat>().toCharFormat();
        if (format.isValid())
            formats.append({ at + attribute.start, attribute.length, format });
    }
    return formats;
}

} // namespace

void TextView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    const qsizetype first = firstVisibleLine();
    const qsizetype last = std::min(first + visibleLineCount() + 1, m_lines.lineCount() - 1);
    const qreal widestBefore = m_widestSeen;
    for (qsizetype line = first; line <= last; ++line) {
        const QRectF rect = lineRect(line);
        if (rect.top() > exposed.bottom())
            break;
        if (rect.bottom() >= exposed.top())
            paintLine(painter, line, rect.top());
    }
    m_layouts.keepOnly(first, last, m_lines.lineOf(m_caret));
    if (m_widestSeen > widestBefore)
        updateScrollBars();
}

void TextView::paintLine(QPainter& painter, qsizetype line, qreal top)
{
    const qsizetype lineStart = m_lines.lineStart(line);
    const qsizetype lineEnd = m_lines.lineEnd(line);
    const qreal left = textLeft();
    // The pieces across the whole width, not only the exposed part: a caret's blink repaints a
    // sliver, and the pieces beside it must stay laid out for the next full paint.
    const std::vector<LineLayouts::Piece> pieces
        = m_layouts.piecesIn(line, -left - 1, viewport()->width() - left + 1);
    m_widestSeen = std::max(m_widestSeen, m_layouts.lineWidth(line));

    const qsizetype selectedFrom = std::max(selectionStart(), lineStart);
    const qsizetype selectedTo = std::min(selectionEnd(), lineEnd);
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    const bool caretHere = m_lines.lineOf(m_caret) == line;
    const qsizetype caretColumn = std::min(m_caret, lineEnd) - lineStart;

    painter.setPen(palette().color(QPalette::Text));
    for (const LineLayouts::Piece& piece : pieces) {
        const QPointF at(left + piece.x, top);
        QList<QTextLayout::FormatRange> selections;
        if (selectedFrom < selectedTo) {
            const qsizetype from = std::max(selectedFrom - lineStart, piece.start);
            const qsizetype to = std::min(selectedTo - lineStart, piece.start + piece.length);
            if (from < to)
                selections.append({ int(from - piece.start), int(to - from), selected });
        }
        const bool preeditHere = !m_preedit.isEmpty() && caretHere && caretColumn >= piece.start
            && caretColumn <= piece.start + piece.length;
        if (preeditHere) {
            // The input method's text shows where it will go, without being part of the text.
            QTextLayout withPreedit(piece.layout->text(), piece.layout->font());
            withPreedit.setTextOption(piece.layout->textOption());
            const int column = int(caretColumn - piece.start);
            withPreedit.setPreeditArea(column, m_preedit);
            withPreedit.setFormats(preeditFormats(m_preeditAttributes, column));
            LineLayouts::layOutAsOneLine(withPreedit);
            withPreedit.draw(&painter, at, selections);
            if (hasFocus() && m_caretShown)
                withPreedit.drawCursor(&painter, at, column + m_preeditCaret);
            continue;
        }
        piece.layout->draw(&painter, at, selections);
    }

    // A selected line break shows as a little selected space after the line.
    if (selectionStart() <= lineEnd && selectionEnd() > lineEnd && line + 1 < m_lines.lineCount())
        painter.fillRect(QRectF(left + m_layouts.lineWidth(line), top,
                             m_layouts.averageCharWidth() / 2, m_lineHeight),
            palette().brush(QPalette::Highlight));

    const int width = caretWidth();
    auto drawCaret = [&](qsizetype offset) {
        const qsizetype column = std::min(offset, lineEnd) - lineStart;
        const LineLayouts::Piece piece = m_layouts.pieceAt(line, column);
        piece.layout->drawCursor(
            &painter, QPointF(left + piece.x, top), int(column - piece.start), width);
    };
    if (caretHere && m_preedit.isEmpty() && hasFocus() && m_caretShown)
        drawCaret(m_caret);
    if (m_dropMarker && m_lines.lineOf(*m_dropMarker) == line)
        drawCaret(*m_dropMarker);
}

} // namespace quillet
