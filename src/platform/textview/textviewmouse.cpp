// Selecting with the mouse in the text view: a click puts the caret, a drag selects and scrolls
// when it leaves the view, a double click takes a word and a third click the line.
#include "platform/textview/textview.h"

#include <QApplication>
#include <QDateTime>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>

namespace quillet {

namespace {

constexpr int AutoScrollInterval = 50;
constexpr qreal AutoScrollStep = 20;

} // namespace

bool TextView::inTripleClickWindow(QPointF position) const
{
    return QDateTime::currentMSecsSinceEpoch() - m_doubleClickTime
        < QGuiApplication::styleHints()->mouseDoubleClickInterval()
        && (position - m_doubleClickPosition).manhattanLength() < QApplication::startDragDistance();
}

void TextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A click ends a composition where it was composed, before the caret moves.
    commitComposition();
    m_showStartWhenSized = false;
    const QPointF at = event->position();
    m_lastMousePosition = at;
    m_mouseSelecting = true;
    if (inTripleClickWindow(at)) {
        const qsizetype line = lineFromY(at.y());
        m_mouseUnit = MouseUnit::Line;
        m_mouseOrigin = { m_lines.lineStart(line), m_lines.lineEnd(line) };
        setSelection(m_mouseOrigin.first, m_mouseOrigin.second);
    } else {
        m_mouseUnit = MouseUnit::Character;
        const qsizetype offset = offsetAt(at);
        if (event->modifiers() & Qt::ShiftModifier)
            setSelection(m_caret.anchor(), offset);
        else
            setCaret(offset);
    }
    ensureCaretVisible();
    event->accept();
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_doubleClickPosition = event->position();
    m_doubleClickTime = QDateTime::currentMSecsSinceEpoch();
    m_mouseSelecting = true;
    m_mouseUnit = MouseUnit::Word;
    // The word at the caret position the click made, as a click on a word's near side puts the
    // caret at its end: a click just past a word takes the word, not the blank after it.
    m_mouseOrigin = m_caret.wordAt(offsetAt(event->position()));
    setSelection(m_mouseOrigin.first, m_mouseOrigin.second);
    ensureCaretVisible();
    event->accept();
}

void TextView::selectByMouse(QPointF position)
{
    // Beside the view the selection reaches its edge on the pointer's side, and grows from there
    // as the text scrolls towards the pointer.
    position.setX(std::clamp<qreal>(position.x(), 0, viewport()->width() - 1));
    const qsizetype offset = offsetAt(position);
    switch (m_mouseUnit) {
    case MouseUnit::Character:
        setSelection(m_caret.anchor(), offset);
        break;
    case MouseUnit::Word: {
        const auto word = m_caret.wordAt(offset);
        if (word.first < m_mouseOrigin.first)
            setSelection(m_mouseOrigin.second, word.first);
        else
            setSelection(m_mouseOrigin.first, std::max(word.second, m_mouseOrigin.second));
        break;
    }
    case MouseUnit::Line: {
        const qsizetype line = m_lines.lineOf(offset);
        if (m_lines.lineStart(line) < m_mouseOrigin.first)
            setSelection(m_mouseOrigin.second, m_lines.lineStart(line));
        else
            setSelection(
                m_mouseOrigin.first, std::max(m_lines.lineEnd(line), m_mouseOrigin.second));
        break;
    }
    }
    scrollToShow(m_caret.caret(), true);
}

void TextView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_mouseSelecting || !(event->buttons() & Qt::LeftButton)) {
        event->ignore();
        return;
    }
    m_lastMousePosition = event->position();
    selectByMouse(m_lastMousePosition);
    // Outside the view the selection goes on growing, the text scrolling towards the pointer.
    if (viewport()->rect().contains(m_lastMousePosition.toPoint()))
        m_autoScroll.stop();
    else if (!m_autoScroll.isActive())
        m_autoScroll.start(AutoScrollInterval, this);
    event->accept();
}

void TextView::autoScrollStep()
{
    if (!m_mouseSelecting) {
        m_autoScroll.stop();
        return;
    }
    const QRect area = viewport()->rect();
    QScrollBar* vertical = verticalScrollBar();
    if (m_lastMousePosition.y() < area.top())
        vertical->setValue(vertical->value() - 1);
    else if (m_lastMousePosition.y() > area.bottom())
        vertical->setValue(vertical->value() + 1);
    if (m_lastMousePosition.x() < area.left())
        setScrollX(scrollX() - AutoScrollStep);
    else if (m_lastMousePosition.x() > area.right())
        setScrollX(scrollX() + AutoScrollStep);
    selectByMouse(m_lastMousePosition);
}

void TextView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_mouseSelecting) {
        event->ignore();
        return;
    }
    m_mouseSelecting = false;
    m_autoScroll.stop();
    offerSelection();
    event->accept();
}

} // namespace quillet
