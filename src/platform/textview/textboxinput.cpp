// The keys that edit the document's text box: each edit goes through replace(); the view keeps
// the keys that only move the caret and the selection.
#include "platform/textview/textbox.h"

#include "platform/textview/typedtext.h"

#include <QKeyEvent>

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
        ensureCaretVisible();
        return;
    }
    TextView::keyPressEvent(event);
}

bool TextBox::editByKey(QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if ((event.key() == Qt::Key_Backspace && !(modifiers & ~Qt::ShiftModifier))
        || event.matches(QKeySequence::Backspace)) {
        deleteBackward(CaretModel::Unit::Cluster);
    } else if (event.matches(QKeySequence::Delete)) {
        deleteForward(CaretModel::Unit::Cluster);
    } else if (event.matches(QKeySequence::DeleteStartOfWord)) {
        deleteBackward(CaretModel::Unit::Word);
    } else if (event.matches(QKeySequence::DeleteEndOfWord)) {
        deleteForward(CaretModel::Unit::Word);
    } else if (event.matches(QKeySequence::DeleteEndOfLine)) {
        deleteToLineEnd();
    } else if (event.matches(QKeySequence::InsertParagraphSeparator)
        || event.matches(QKeySequence::InsertLineSeparator)) {
        typeText(QStringLiteral("\r\n"));
    } else if (event.key() == Qt::Key_Direction_L || event.key() == Qt::Key_Direction_R) {
        // Direction keys would set a paragraph's direction, which plain text has not.
    } else if (carriesTypedText(event)) {
        typeText(event.text());
    } else {
        return false;
    }
    return true;
}

void TextBox::typeText(const QString& typed)
{
    replace(selStart(), selLength(), typedToDocumentText(typed));
}

void TextBox::deleteBackward(CaretModel::Unit unit)
{
    if (hasSelection()) {
        setSelText(QString());
        return;
    }
    const qsizetype to = caret();
    const qsizetype line = lines().lineOf(to);
    qsizetype from = to - 1;
    if (unit == CaretModel::Unit::Word || (to == lines().lineStart(line) && line > 0)) {
        from = stepFrom(to, Toward::Start, unit);
    } else if (to > 1 && content().at(to - 1).isLowSurrogate()
        && content().at(to - 2).isHighSurrogate()) {
        // Backspace takes one character back, a surrogate pair whole, but not a whole cluster:
        // a combining mark typed by mistake goes alone.
        from = to - 2;
    }
    if (from >= 0 && from < to)
        replace(from, to - from, QString());
}

void TextBox::deleteForward(CaretModel::Unit unit)
{
    if (hasSelection()) {
        setSelText(QString());
        return;
    }
    const qsizetype from = caret();
    const qsizetype to = stepFrom(from, Toward::End, unit);
    if (to > from)
        replace(from, to - from, QString());
}

void TextBox::deleteToLineEnd()
{
    if (hasSelection()) {
        setSelText(QString());
        return;
    }
    const qsizetype from = caret();
    const qsizetype end = lines().lineEnd(lines().lineOf(from));
    const qsizetype to = from < end ? end : stepFrom(from, Toward::End, CaretModel::Unit::Cluster);
    if (to > from)
        replace(from, to - from, QString());
}

} // namespace quillet
