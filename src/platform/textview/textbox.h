#pragma once

#include "platform/text/piecetext.h"

#include <QKeySequence>
#include <QPlainTextEdit>

#include <functional>
#include <optional>

class QDrag;

namespace quillet {

// The document's text box. Its text counts a line break as CR LF, two characters, in every length
// and offset, and a change signal fires synchronously inside each change, once, and only when the
// content really changed.
//
// The text lives in a piece table in its CR LF form, and that is the only text there is: the
// widget's document only shows it. Every change, from a key, an input method, a drop, a paste or
// a command, goes through replace(), which changes the text and what is shown together; the
// widget never edits its document on its own. Characters the view cannot hold as themselves (a
// lone CR or LF, the Unicode line and paragraph separators, the view's own frame markers, NUL)
// are shown as visible stand-ins while the text keeps the real character.
class TextBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);

    const PieceText& content() const { return m_text; }
    QString text() const { return m_text.toString(); }
    qsizetype length() const { return m_text.length(); }
    void setText(const QString& text);
    void setText(const PieceText& text);

    qsizetype selStart() const;
    qsizetype selLength() const;
    QString selText() const;
    void setSelStart(qsizetype start);
    void setSelLength(qsizetype length);
    void setSelText(const QString& text);
    // Selects [start, start + length) with the caret at the end, as the two setters in turn do.
    void select(qsizetype start, qsizetype length);
    // Replaces `count` characters at `start` with `text` as one change and puts the caret after
    // them. Unlike a selection, the range may begin or end between the CR and the LF of a break.
    void replace(qsizetype start, qsizetype count, const QString& text);

    // Offsets between the text (CR LF counting two) and the view's document (a line break is one).
    qsizetype toTextOffset(int documentPosition) const;
    int toDocumentPosition(qsizetype textOffset) const;

    // The form the view's document shows a text in.
    static QString toDisplayForm(QStringView text);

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
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // A drag that started in this box, while it runs.
    struct OutgoingDrag
    {
        qsizetype start;
        qsizetype length;
        bool droppedHere = false;
    };

    void showWholeText();
    void onContentsChange(int position, int charsRemoved, int charsAdded);
    // Stops in checked builds, or shows the text again, where the view and the text disagree
    // around [documentFirst, documentLast).
    void checkViewMatchesText(int documentFirst, int documentLast);

    void typeText(const QString& typed);
    void deleteToCursorMove(QTextCursor::MoveOperation move);
    bool editByKey(QKeyEvent& event);
    void startDrag();
    void pasteAt(QPoint viewportPosition, const QMimeData& data);
    void dropText(qsizetype at, const QString& text, Qt::DropAction action);

    PieceText m_text;
    bool m_applying = false;
    DragLoop m_dragLoop;
    std::optional<OutgoingDrag> m_outgoingDrag;
    std::optional<QPoint> m_dragPressPosition;
    QPoint m_doubleClickPosition;
    qint64 m_doubleClickTime = 0;
};

} // namespace quillet
