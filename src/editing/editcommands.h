#pragma once

#include "clipboardtext.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QDropEvent;

namespace quillet {

class PieceText;
class Quillet;

// The Edit menu's commands, the rule that enables its items, the Format menu's Word Wrap check
// and the one-level undo that the text area's change handler keeps.
class EditCommands : public QObject
{
    Q_OBJECT
public:
    explicit EditCommands(Quillet& window);

    // Enables the Edit menu's items from the selection, the clipboard, the text and the undo
    // state. Runs as the menu opens and before any of its shortcuts is taken, so it reads lengths
    // only, never the document's text.
    void Edit_Click();

    void Undo_Click();
    void Cut_Click();
    void Copy_Click();
    void Paste_Click();
    void Delete_Click();
    void Select_all_Click();
    void Time_Date_Click();
    void Word_Wrap_Click();

    // Runs inside every change of the document's text.
    void Text1_Change();
    // The count in the status bar, also when the rest of a large file has come in.
    void showCharacterCount();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether enabling the items asks the clipboard's owner: only where Paste's state matters.
    enum class ClipboardQuestion { Ask, Skip };
    void enableItems(ClipboardQuestion clipboard);
    void pasteSelectionAt(QPoint viewportPosition);
    void dropFromAnotherProgram(QDropEvent& drop);
    // Gives the text box the whole of `text` as one change, replacing only the part that differs.
    void assignText(const PieceText& text);
    void withinMemory(const std::function<void()>& command);
    void showNotEnoughMemory();

    Quillet& m_window;
    ClipboardExchange m_clipboard;
    // Kept apart from the window: the filter still sees events while the window is destroyed.
    QPointer<QWidget> m_textArea;
    bool m_forwardingDrop = false;
};

} // namespace quillet
