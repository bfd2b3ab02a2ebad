#pragma once

#include "platform/text/piecetext.h"
#include "platform/textview/textview.h"

#include <QKeySequence>

#include <functional>
#include <optional>

class QDrag;

namespace quillet {

// The document's text box. Its text counts a line break as CR LF, two characters, in every length
// and offset, and a change signal fires synchronously inside each change, once, and only when the
// content really changed.
//
// The text lives in a piece table in its CR LF form, and that is the only text there is: the view
// draws it. Every change, from a key, an input method, a drop, a paste or a command, goes through
// replace(), which changes the text and what is shown together. Characters that would otherwise
// break a line or vanish (a lone CR or LF, the Unicode line and paragraph separators, NUL) are
// shown as visible stand-ins while the text keeps the real character.
class TextBox : public TextView
{
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);

    QString text() const { return content().toString(); }
    void setText(const QString& text);
    void setText(const PieceText& text);

    qsizetype selStart() const { return selectionStart(); }
    qsizetype selLength() const { return selectionEnd() - selectionStart(); }
    QString selText() const;
    void setSelStart(qsizetype start);
    void setSelLength(qsizetype length);
    void setSelText(const QString& text);
    // Selects [start, start + length) with the caret at the end, as the two setters in turn do.
    void select(qsizetype start, qsizetype length);

    // Runs a drag that starts in this box and returns what the target did with it. The toolkit's
    // own drag loop by default; tests put a scripted pointer in its place where the platform has
    // no drag loop.
    using DragLoop = std::function<Qt::DropAction(QDrag&)>;
    void setDragLoop(DragLoop loop) { m_dragLoop = std::move(loop); }

signals:
    void changed();
    // A clipboard or undo key that no menu item took (Shift+Insert, Shift+Del, Ctrl+Insert, or a
    // menu shortcut whose item is disabled): the owner runs its own command for it, if any.
    void editKeyPressed(QKeySequence::StandardKey key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    void timerEvent(QTimerEvent* event) override;

private:
    // A drag that started in this box, while it runs.
    struct OutgoingDrag
    {
        qsizetype start;
        qsizetype length;
        bool droppedHere = false;
    };

    void onTextReplaced(qsizetype start, qsizetype removed, qsizetype inserted);
    // Stops in checked builds, or lays the text out again, where what the view shows around
    // [first, last) is not the text.
    void checkViewMatchesText(qsizetype first, qsizetype last);

    bool canInsertFromMimeData(const QMimeData* source) const;
    void typeText(const QString& typed);
    // Deletes the selection, or one step of `unit` before or after the caret.
    void deleteBackward(CaretModel::Unit unit);
    void deleteForward(CaretModel::Unit unit);
    void deleteToLineEnd();
    bool editByKey(QKeyEvent& event);
    void startDrag();
    void pasteAt(QPoint viewportPosition, const QMimeData& data);
    void dropText(qsizetype at, const QString& text, Qt::DropAction action);
    // -1 or 1 while a drag is held near the top or bottom edge, else 0.
    int dropScrollDirection() const;

    DragLoop m_dragLoop;
    std::optional<OutgoingDrag> m_outgoingDrag;
    std::optional<QPoint> m_dragPressPosition;
    QBasicTimer m_dropScroll;
    QPointF m_dropHover;
};

} // namespace quillet
