// The mouse's edits in the document's text box: dragging the selection within the box or out of
// it, drops from anywhere, and the middle button's paste of the selection. Each edit goes through
// replace(); the view keeps the caret, the selection and the drop marker.
#include "platform/textview/textbox.h"

#include "platform/textview/clipboardform.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimerEvent>

namespace quillet {

namespace {

constexpr int DropScrollInterval = 100;

// File locations are for the window to open, not text to insert.
bool carriesFiles(const QMimeData& data)
{
    return data.hasUrls();
}

} // namespace

QMimeData* TextBox::createMimeDataFromSelection() const
{
    return newDocumentMimeData(selText());
}

bool TextBox::canInsertFromMimeData(const QMimeData* source) const
{
    return source && !carriesFiles(*source) && carriesDocumentText(*source);
}

void TextBox::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier)
        && !inTripleClickWindow(at) && hasSelection()) {
        const qsizetype hit = offsetAt(at);
        if (hit >= selStart() && hit <= selStart() + selLength()) {
            // Pressed on the selection: a drag may follow, else the release puts the caret there.
            m_dragPressPosition = at;
            event->accept();
            return;
        }
    }
    m_dragPressPosition.reset();
    TextView::mousePressEvent(event);
}

void TextBox::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragPressPosition) {
        if ((event->buttons() & Qt::LeftButton)
            && (event->position().toPoint() - *m_dragPressPosition).manhattanLength()
                > QApplication::startDragDistance()) {
            m_dragPressPosition.reset();
            startDrag();
        }
        event->accept();
        return;
    }
    TextView::mouseMoveEvent(event);
}

void TextBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragPressPosition && event->button() == Qt::LeftButton) {
        m_dragPressPosition.reset();
        setCaret(offsetAt(event->position()));
        event->accept();
        return;
    }
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        if (const QMimeData* selection
            = QGuiApplication::clipboard()->mimeData(QClipboard::Selection))
            pasteAt(event->position().toPoint(), *selection);
        event->accept();
        return;
    }
    TextView::mouseReleaseEvent(event);
}

void TextBox::pasteAt(QPoint viewportPosition, const QMimeData& data)
{
    if (!canInsertFromMimeData(&data))
        return;
    // Read before the caret moves: moving it can change what the selection holds.
    const QString pasted = documentTextOf(data);
    setCaret(offsetAt(viewportPosition));
    setSelText(pasted);
}

void TextBox::startDrag()
{
    m_outgoingDrag = OutgoingDrag { selStart(), selLength() };
    const QString dragged = selText();
    auto* drag = new QDrag(this);
    drag->setMimeData(createMimeDataFromSelection());
    Qt::DropAction action;
    if (m_dragLoop) {
        action = m_dragLoop(*drag);
        drag->deleteLater();
    } else {
        // The toolkit disposes of the drag once it ends.
        action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    }
    const OutgoingDrag ended = *m_outgoingDrag;
    m_outgoingDrag.reset();
    // Moved into another program: the text leaves this one, if it is still where it was.
    if (action == Qt::MoveAction && !ended.droppedHere
        && content().mid(ended.start, ended.length) == dragged)
        replace(ended.start, ended.length, QString());
}

void TextBox::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void TextBox::dragMoveEvent(QDragMoveEvent* event)
{
    if (!canInsertFromMimeData(event->mimeData())) {
        setDropMarker(std::nullopt);
        event->ignore();
        return;
    }
    // Held near the top or bottom edge, the text scrolls, so a drop can reach lines out of sight.
    m_dropHover = event->position();
    if (dropScrollDirection() != 0) {
        if (!m_dropScroll.isActive())
            m_dropScroll.start(DropScrollInterval, this);
    } else {
        m_dropScroll.stop();
    }
    setDropMarker(offsetAt(event->position()));
    event->acceptProposedAction();
}

int TextBox::dropScrollDirection() const
{
    const int edge = lineHeight();
    if (m_dropHover.y() < edge)
        return -1;
    if (m_dropHover.y() > viewport()->height() - edge)
        return 1;
    return 0;
}

void TextBox::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_dropScroll.timerId()) {
        TextView::timerEvent(event);
        return;
    }
    QScrollBar* vertical = verticalScrollBar();
    vertical->setValue(vertical->value() + dropScrollDirection());
    setDropMarker(offsetAt(m_dropHover));
}

void TextBox::dragLeaveEvent(QDragLeaveEvent* event)
{
    m_dropScroll.stop();
    setDropMarker(std::nullopt);
    event->accept();
}

void TextBox::dropEvent(QDropEvent* event)
{
    m_dropScroll.stop();
    setDropMarker(std::nullopt);
    // Read once: each reading of a drop from another program asks that program again.
    const QMimeData* data = event->mimeData();
    const QString text = data && !carriesFiles(*data) ? documentTextOf(*data) : QString();
    if (text.isEmpty()) {
        event->ignore();
        return;
    }
    const qsizetype at = offsetAt(event->position());
    const Qt::DropAction action
        = event->dropAction() == Qt::MoveAction && m_outgoingDrag ? Qt::MoveAction : Qt::CopyAction;
    dropText(at, text, action);
    event->setDropAction(action);
    event->accept();
}

void TextBox::dropText(qsizetype at, const QString& text, Qt::DropAction action)
{
    if (m_outgoingDrag)
        m_outgoingDrag->droppedHere = true;
    if (action == Qt::MoveAction) {
        const qsizetype start = m_outgoingDrag->start;
        const qsizetype length = m_outgoingDrag->length;
        // Dropped onto itself: nothing moves.
        if (at >= start && at <= start + length) {
            select(start, length);
            return;
        }
        // A move is a removal and an insertion, each a change of its own.
        replace(start, length, QString());
        if (at > start)
            at -= length;
    }
    replace(at, 0, text);
}

} // namespace quillet
