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

// The stretches of [from, to) of a laid-out line as they stand on the screen: one for a line of
// one direction, several where directions mix.
QList<std::pair<qreal, qreal>> selectedSpans(const QTextLine& line, int from, int to)
{
    QList<std::pair<qreal, qreal>> spans;
    const QList<QGlyphRun> runs = line.glyphRuns(from, to - from);
    bool simple = runs.size() <= 1;
    for (const QGlyphRun& run : runs)
        simple = simple && !run.isRightToLeft();
    if (simple) {
        const qreal left = line.cursorToX(from);
        const qreal right = line.cursorToX(to);
        spans.append({ std::min(left, right), std::max(left, right) });
        return spans;
    }
    for (const QGlyphRun& run : runs) {
        const QRectF bounds = run.boundingRect();
        spans.append({ bounds.left(), bounds.right() });
    }
    return spans;
}

} // namespace

void TextView::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    const qsizetype first = firstVisibleLine();
    const qreal widthBefore = contentWidth();
    // Each line is laid out before the next is placed: a line in a taller face pushes down the
    // ones below it. Lines outside the exposed part are laid out all the same, for their heights.
    qreal top = lineRect(first).top();
    qsizetype last = first;
    for (qsizetype line = first; line < m_lines.lineCount() && top <= viewport()->height();
         ++line) {
        last = line;
        const int height = m_layouts.layOutHeight(line);
        if (top <= exposed.bottom() && top + height >= exposed.top())
            paintLine(painter, line, top);
        top += lineHeightOf(line);
    }
    m_layouts.keepOnly(
        first, last + 1, { m_lines.lineOf(m_caret.caret()), m_lines.longestLineNumber() });
    if (contentWidth() != widthBefore)
        updateScrollBars();
    followLineHeights();
    measureWhenIdle(false);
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
    const qreal ascent = m_layouts.ascentOf(line);
    const int lineHeight = lineHeightOf(line);

    const qsizetype selectedFrom = std::max(selectionStart(), lineStart);
    const qsizetype selectedTo = std::min(selectionEnd(), lineEnd);
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    const bool caretHere = m_lines.lineOf(m_caret.caret()) == line;
    const qsizetype caretColumn = std::min(m_caret.caret(), lineEnd) - lineStart;

    painter.setPen(palette().color(QPalette::Text));
    for (const LineLayouts::Piece& piece : pieces) {
        const QPointF at(left + piece.x, top + piece.top(ascent));
        QList<QTextLayout::FormatRange> selections;
        if (selectedFrom < selectedTo) {
            const qsizetype from = std::max(selectedFrom - lineStart, piece.start);
            const qsizetype to = std::min(selectedTo - lineStart, piece.start + piece.length);
            if (from < to) {
                selections.append({ int(from - piece.start), int(to - from), selected });
                // The selection covers the whole height of its line, whatever faces it holds.
                for (const auto& [x1, x2] : selectedSpans(
                         piece.layout->lineAt(0), int(from - piece.start), int(to - piece.start)))
                    painter.fillRect(QRectF(at.x() + x1, top, x2 - x1, lineHeight),
                        palette().brush(QPalette::Highlight));
            }
        }
        const bool preeditHere = !m_preedit.isEmpty() && caretHere && caretColumn >= piece.start
            && caretColumn <= piece.start + piece.length;
        if (preeditHere)
            continue;
        piece.layout->draw(&painter, at, selections);
    }
    if (caretHere && !m_preedit.isEmpty())
        paintComposition(painter, line, top);

    // A selected line break shows as a little selected space after the line.
    if (selectionStart() <= lineEnd && selectionEnd() > lineEnd && line + 1 < m_lines.lineCount())
        painter.fillRect(QRectF(left + m_layouts.lineWidth(line), top,
                             m_layouts.averageCharWidth() / 2, lineHeight),
            palette().brush(QPalette::Highlight));

    if (caretHere && m_preedit.isEmpty() && hasFocus() && m_caretShown)
        painter.fillRect(caretRect(m_caret.caret()), palette().color(QPalette::Text));
    if (m_dropMarker && m_lines.lineOf(*m_dropMarker) == line)
        painter.fillRect(caretRect(*m_dropMarker), palette().color(QPalette::Text));
}

void TextView::paintComposition(QPainter& painter, qsizetype line, qreal top)
{
    // The input method's text shows where it will go, without being part of the text: the
    // caret's piece is drawn again with it in place, and what follows in the line moves right
    // by its width, so it covers nothing.
    const qsizetype lineStart = m_lines.lineStart(line);
    const qsizetype caretColumn = std::min(m_caret.caret(), m_lines.lineEnd(line)) - lineStart;
    const LineLayouts::Piece piece = m_layouts.pieceAt(line, caretColumn);
    const qreal left = textLeft();
    const qreal ascent = m_layouts.ascentOf(line);
    QTextLayout withPreedit(piece.layout->text(), piece.layout->font());
    withPreedit.setTextOption(piece.layout->textOption());
    const int column = int(caretColumn - piece.start);
    withPreedit.setPreeditArea(column, m_preedit);
    withPreedit.setFormats(preeditFormats(m_preeditAttributes, column));
    const qreal phase = piece.layout->lineAt(0).x();
    const qreal grown = LineLayouts::layOutAsOneLine(withPreedit, phase)
        - piece.layout->lineAt(0).horizontalAdvance();
    const QPointF at(left + piece.x, top + ascent - withPreedit.lineAt(0).ascent());
    // What the piece drew before is covered; what comes after it is drawn again further right.
    const qreal pieceLeft = left + piece.x + phase;
    painter.fillRect(QRectF(pieceLeft, top, viewport()->width() - pieceLeft, lineHeightOf(line)),
        viewport()->palette().brush(QPalette::Base));
    withPreedit.draw(&painter, at);
    for (const LineLayouts::Piece& after :
        m_layouts.piecesIn(line, piece.x + phase + 1, viewport()->width() - left + 1)) {
        if (after.start > piece.start)
            after.layout->draw(&painter, QPointF(left + after.x + grown, top + after.top(ascent)));
    }
    if (hasFocus() && m_caretShown)
        withPreedit.drawCursor(&painter, at, column + m_preeditCaret, caretWidth());
}

} // namespace quillet
