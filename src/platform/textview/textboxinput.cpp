// Keys and input methods of the document's text box: each edit goes through replace(); the widget
// keeps only what moves the caret and the selection.
#include "platform/textview/textbox.h"

#include "platform/textview/typedtext.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextLayout>

namespace quillet {

namespace {

// Clipboard and undo keys are the program's commands, whichever of their keys the user pressed.
constexpr QKeySequence::StandardKey CommandKeys[] = { QKeySequence::Undo, QKeySequence::Redo,
    QKeySequence::Cut, QKeySequence::Copy, QKeySequence::Paste };

} // namespace

void TextBox::keyPressEvent(QKeyEvent* event)
{
    for (const QKeySequence::StandardKey key : CommandKeys) {
        if (event->matches(key)) {
            event->accept();
            emit editKeyPressed(key);
            return;
        }
    }
    if (editByKey(*event)) {
        event->accept();
        ensureCursorVisible();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

bool TextBox::editByKey(QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if ((event.key() == Qt::Key_Backspace && !(modifiers & ~Qt::ShiftModifier))
        || event.matches(QKeySequence::Backspace)) {
        deleteToCursorMove(QTextCursor::PreviousCharacter);
    } else if (event.matches(QKeySequence::Delete)) {
        deleteToCursorMove(QTextCursor::NextCharacter);
    } else if (event.matches(QKeySequence::DeleteStartOfWord)) {
        deleteToCursorMove(QTextCursor::PreviousWord);
    } else if (event.matches(QKeySequence::DeleteEndOfWord)) {
        deleteToCursorMove(QTextCursor::NextWord);
    } else if (event.matches(QKeySequence::DeleteEndOfLine)) {
        deleteToCursorMove(QTextCursor::EndOfBlock);
    } else if (event.matches(QKeySequence::InsertParagraphSeparator)
        || event.matches(QKeySequence::InsertLineSeparator)) {
        typeText(QStringLiteral("\r\n"));
    } else if (event.key() == Qt::Key_Direction_L || event.key() == Qt::Key_Direction_R) {
        // The widget would turn these into a paragraph format, which plain text has not.
    } else if (carriesTypedText(event)) {
        typeText(event.text());
    } else {
        return false;
    }
    return true;
}

void TextBox::typeText(const QString& typed)
{
    const qsizetype start = selStart();
    replace(start, selLength(), typedToDocumentText(typed));
}

void TextBox::deleteToCursorMove(QTextCursor::MoveOperation move)
{
    if (textCursor().hasSelection()) {
        setSelText(QString());
        return;
    }
    QTextCursor range = textCursor();
    const int from = range.position();
    if (move == QTextCursor::PreviousCharacter) {
        // Backspace takes one character back, and a whole surrogate pair, but not a whole
        // cluster: a combining mark typed by mistake goes alone.
        const QChar before = from > 0 ? document()->characterAt(from - 1) : QChar();
        const QChar earlier = from > 1 ? document()->characterAt(from - 2) : QChar();
        range.setPosition(
            std::max(from - (before.isLowSurrogate() && earlier.isHighSurrogate() ? 2 : 1), 0),
            QTextCursor::KeepAnchor);
    } else if (move == QTextCursor::EndOfBlock && range.atBlockEnd()) {
        range.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    } else {
        range.movePosition(move, QTextCursor::KeepAnchor);
    }
    const qsizetype first = toTextOffset(range.selectionStart());
    const qsizetype last = toTextOffset(range.selectionEnd());
    if (last > first)
        replace(first, last - first, QString());
}

void TextBox::inputMethodEvent(QInputMethodEvent* event)
{
    QTextCursor cursor = textCursor();
    const bool commits = !event->commitString().isEmpty() || event->replacementLength() > 0;
    const bool preeditChanges
        = event->preeditString() != cursor.block().layout()->preeditAreaText();
    if (commits && event->replacementLength() == 0 && event->replacementStart() == 0) {
        typeText(event->commitString());
    } else if (commits || (preeditChanges && cursor.hasSelection())) {
        // Input begins by taking the selection away; a commit may then replace a range around the
        // caret, given relative to it.
        if (cursor.hasSelection())
            setSelText(QString());
        if (commits) {
            const int caret = textCursor().position();
            const int last = document()->characterCount() - 1;
            const int from = std::clamp(caret + event->replacementStart(), 0, last);
            const int to = std::clamp(from + event->replacementLength(), from, last);
            const qsizetype first = toTextOffset(from);
            replace(first, toTextOffset(to) - first, typedToDocumentText(event->commitString()));
        }
    }
    // The widget shows the preedit text in place; it has nothing left to insert.
    QInputMethodEvent preedit(event->preeditString(), event->attributes());
    QPlainTextEdit::inputMethodEvent(&preedit);
    event->accept();
}

} // namespace quillet
