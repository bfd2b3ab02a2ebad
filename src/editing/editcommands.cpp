#include "editcommands.h"

#include "textdifference.h"

#include "mainwindow/quillet.h"
#include "platform/desktop/services.h"
#include "platform/files/memoryroom.h"
#include "platform/forms/conversions.h"
#include "platform/forms/menuitem.h"
#include "platform/forms/statusbarcontrol.h"
#include "platform/textview/clipboardform.h"
#include "platform/textview/textbox.h"

#include <QAction>
#include <QCoreApplication>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <memory>
#include <new>

namespace quillet {

namespace {

constexpr qsizetype LongestSelectAll = 65535;

} // namespace

EditCommands::EditCommands(Quillet& window)
    : QObject(&window)
    , m_window(window)
{
    const Menus& menus = window.menus();
    connect(&window.Text1(), &TextBox::changed, this, &EditCommands::Text1_Change);
    connect(&window, &Quillet::documentCompleted, this, &EditCommands::showCharacterCount);
    connect(menus.Edit, &QMenu::aboutToShow, this, &EditCommands::Edit_Click);
    // The commands that may bring a large text into the document stop, and say so, when memory
    // runs out, before they change it.
    onMenuClick(menus.Undo, this, [this] { withinMemory([this] { Undo_Click(); }); });
    onMenuClick(menus.Cut, this, [this] { withinMemory([this] { Cut_Click(); }); });
    onMenuClick(menus.Copy, this, [this] { Copy_Click(); });
    onMenuClick(menus.Paste, this, [this] { withinMemory([this] { Paste_Click(); }); });
    onMenuClick(menus.Delete, this, [this] { withinMemory([this] { Delete_Click(); }); });
    onMenuClick(menus.Select_all, this, [this] { Select_all_Click(); });
    onMenuClick(menus.Time_Date, this, [this] { Time_Date_Click(); });
    onMenuClick(menus.Word_Wrap, this, [this] { Word_Wrap_Click(); });
    // A menu shortcut pressed in the text area finds its item enabled as opening the menu would;
    // the key of a disabled item is left to the text area.
    window.setBeforeShortcut([this](const QAction* item) {
        // Other menus' keys leave the Edit items alone, and only Paste's key asks the clipboard.
        const Menus& edit = m_window.menus();
        if (edit.Edit->actions().contains(item))
            enableItems(item == edit.Paste ? ClipboardQuestion::Ask : ClipboardQuestion::Skip);
    });
    // The middle button's paste and drops from other programs take text another program hands
    // over, as Paste does: with the same short wait for it, and the same memory rule.
    m_textArea = window.Text1().viewport();
    m_textArea->installEventFilter(this);
}

bool EditCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_textArea || m_forwardingDrop)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        withinMemory([this, at] { pasteSelectionAt(at); });
        event->accept();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        // A drag from this program, or one carrying files, holds nothing to fetch.
        if (drop->source() || !drop->mimeData() || drop->mimeData()->hasUrls())
            return false;
        dropFromAnotherProgram(*drop);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void EditCommands::pasteSelectionAt(QPoint viewportPosition)
{
    ClipboardContent selection = m_window.services().clipboardText(ClipboardSource::Selection);
    if (selection.read == ClipboardRead::NotEnoughMemory) {
        showNotEnoughMemory();
        return;
    }
    if (selection.read != ClipboardRead::Text || selection.text.isEmpty())
        return;
    const QString pasted = selection.form == ClipboardForm::Document
        ? selection.text
        : fromClipboardForm(selection.text);
    selection.text.clear();
    if (!memoryRoomFor(pasted.size() * TextBoxBytesPerCharacter)) {
        showNotEnoughMemory();
        return;
    }
    TextBox& text = m_window.Text1();
    text.setCaret(text.offsetAt(viewportPosition));
    text.setSelText(pasted);
}

// The dragging program's text is fetched once, here, where running out of memory can be caught;
// the text box then takes it as a drop of text already at hand.
void EditCommands::dropFromAnotherProgram(QDropEvent& drop)
{
    QString text;
    try {
        text = documentTextOf(*drop.mimeData());
        if (!memoryRoomFor(text.size() * TextBoxBytesPerCharacter))
            throw std::bad_alloc();
        std::unique_ptr<QMimeData> fetched(newDocumentMimeData(text));
        text.clear();
        QDropEvent local(drop.position(), drop.possibleActions(), fetched.get(), drop.buttons(),
            drop.modifiers());
        local.setDropAction(drop.dropAction());
        m_forwardingDrop = true;
        QCoreApplication::sendEvent(m_window.Text1().viewport(), &local);
        m_forwardingDrop = false;
        drop.setDropAction(local.dropAction());
        drop.setAccepted(local.isAccepted());
    } catch (const std::bad_alloc&) {
        m_forwardingDrop = false;
        drop.ignore();
        // The dragging program waits for the drop to end before the message shows.
        QMetaObject::invokeMethod(
            this, [this] { showNotEnoughMemory(); }, Qt::QueuedConnection);
    }
}

void EditCommands::Edit_Click()
{
    enableItems(ClipboardQuestion::Ask);
}

void EditCommands::enableItems(ClipboardQuestion clipboard)
{
    const Menus& menus = m_window.menus();
    const TextBox& text = m_window.Text1();
    const bool hasSelection = text.selLength() > 0;
    menus.Cut->setEnabled(hasSelection);
    menus.Copy->setEnabled(hasSelection);
    menus.Delete->setEnabled(hasSelection);
    // Asks whether text is offered, without taking it: the text may be large, and its owner slow.
    if (clipboard == ClipboardQuestion::Ask)
        menus.Paste->setEnabled(m_window.services().clipboardOffer() == ClipboardOffer::Text);
    const bool hasText = text.length() > 0;
    menus.Find->setEnabled(hasText);
    menus.Find_Next->setEnabled(hasText);
    menus.Replace->setEnabled(hasText);
    menus.Select_all->setEnabled(hasText);
    menus.Undo->setEnabled(m_window.state().UndoReady);
}

void EditCommands::Undo_Click()
{
    const WindowState& state = m_window.state();
    // Copies of the snapshots: the change handler replaces them while the text is assigned.
    const PieceText target
        = m_window.Text1().content() == state.UndoAfter ? state.UndoBefore : state.UndoAfter;
    assignText(target);
}

void EditCommands::withinMemory(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::bad_alloc&) {
        showNotEnoughMemory();
    }
}

void EditCommands::showNotEnoughMemory()
{
    m_window.services().messageBox(
        notEnoughMemoryMessage(), MessageButtons::Ok, QStringLiteral("Error"));
}

void EditCommands::assignText(const PieceText& text)
{
    TextBox& box = m_window.Text1();
    const PieceText current = box.content();
    const TextDifference difference = findDifference(current, text);
    if (difference.prefix == current.length() && difference.prefix == text.length())
        return;
    const qsizetype inserted = text.length() - difference.prefix - difference.suffix;
    const qsizetype shown
        = inserted > text.length() / 4 && inserted > 65536 ? text.length() : inserted;
    if (!memoryRoomFor(shown * TextBoxBytesPerCharacter)) {
        showNotEnoughMemory();
        return;
    }
    // A large insertion is cheaper for the view as a new text, and the new text then shares the
    // snapshot's characters instead of copying them once more.
    if (inserted > text.length() / 4 && inserted > 65536) {
        box.setText(text);
        return;
    }
    box.replace(difference.prefix, current.length() - difference.prefix - difference.suffix,
        text.mid(difference.prefix, inserted));
    // Where assigning the whole text leaves the caret.
    box.setSelStart(0);
}

void EditCommands::Cut_Click()
{
    TextBox& text = m_window.Text1();
    if (!memoryRoomFor(text.selLength() * TextBoxBytesPerCharacter)) {
        showNotEnoughMemory();
        return;
    }
    m_window.services().setClipboardText(m_clipboard.put(text.selText()));
    text.setSelText(QString());
}

void EditCommands::Copy_Click()
{
    m_window.services().setClipboardText(m_clipboard.put(m_window.Text1().selText()));
}

void EditCommands::Paste_Click()
{
    TextBox& text = m_window.Text1();
    ClipboardContent clipboard = m_window.services().clipboardText(ClipboardSource::Clipboard);
    if (clipboard.read == ClipboardRead::NotEnoughMemory) {
        showNotEnoughMemory();
        return;
    }
    // No text (none offered, or an owner that did not answer) pastes empty text.
    const QString pasted = m_clipboard.take(clipboard.text);
    clipboard.text.clear();
    if (!memoryRoomFor(pasted.size() * TextBoxBytesPerCharacter)) {
        showNotEnoughMemory();
        return;
    }
    // Removing the selection is a change of its own, so that Undo can bring it back.
    text.setSelText(QString());
    text.setSelText(pasted);
}

void EditCommands::Delete_Click()
{
    // The text area keeps a copy of what it removes.
    if (!memoryRoomFor(m_window.Text1().selLength() * TextBoxBytesPerCharacter)) {
        showNotEnoughMemory();
        return;
    }
    m_window.Text1().setSelText(QString());
}

void EditCommands::Select_all_Click()
{
    TextBox& text = m_window.Text1();
    if (text.length() > LongestSelectAll) {
        m_window.services().messageBox(QStringLiteral("Size is Too Long For Selection"),
            MessageButtons::Ok, QStringLiteral("Selection"));
        return;
    }
    text.setSelStart(0);
    text.setSelLength(text.length());
}

void EditCommands::Time_Date_Click()
{
    // One reading of the clock, so that the time and the date agree around midnight.
    const QDateTime now = m_window.services().now();
    m_window.Text1().setSelText(longTimeText(now.time()) + u' ' + shortDateText(now.date()));
}

void EditCommands::Word_Wrap_Click()
{
    QAction* item = m_window.menus().Word_Wrap;
    item->setChecked(!item->isChecked());
}

void EditCommands::showCharacterCount()
{
    StatusBarControl& bar = m_window.StatusBar1();
    if (bar.panelCount() >= 7)
        bar.panel(7).setText(
            QStringLiteral("No. of Characters: ") + QString::number(m_window.Text1().length()));
}

void EditCommands::Text1_Change()
{
    const TextBox& text = m_window.Text1();
    const qint64 length = text.length();
    showCharacterCount();

    // Snapshots are piece lists over shared buffers: taking one copies no characters.
    WindowState& state = m_window.state();
    if (length < state.PrevLength) {
        state.UndoBefore = state.PrevText;
        state.UndoAfter = text.content();
    }
    state.PrevText = text.content();
    state.PrevLength = length;
    state.UndoReady = true;
    state.Dirty = true;
}

} // namespace quillet
