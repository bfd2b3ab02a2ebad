#pragma once

#include "platform/textview/textbox.h"

#include <QMimeData>
#include <QPoint>

namespace quillet {

// What a user does with the pointer in the document's text box, as the real events the window
// system delivers.
class Pointer
{
public:
    explicit Pointer(TextBox& box);

    TextBox& box() const { return m_box; }

    // The middle of the caret's place before the character at `textOffset`, in the view's
    // coordinates.
    QPoint at(qsizetype textOffset) const;

    void press(QPoint where, Qt::KeyboardModifiers modifiers = {});
    void moveTo(QPoint where, Qt::KeyboardModifiers modifiers = {});
    void release(QPoint where, Qt::KeyboardModifiers modifiers = {});
    void doubleClick(QPoint where);
    // Press, move and release: selects from one place to the other.
    void sweep(qsizetype fromOffset, qsizetype toOffset);
    // Drags the selection and lets go over `toOffset` in this box; with Ctrl the text is copied.
    void dragSelection(qsizetype toOffset, Qt::KeyboardModifiers modifiers = {});
    // Drags the selection out to another program, which takes it with `action`.
    void dragSelectionOut(Qt::DropAction action);
    // Another program's drag of `data`, let go over `toOffset`.
    void dropFromOutside(const QMimeData& data, qsizetype toOffset);

private:
    void dragSelectionWith(const std::function<Qt::DropAction(QDrag&)>& target);
    Qt::DropAction deliverDrop(const QMimeData& data, QPoint where, Qt::DropActions allowed,
        Qt::KeyboardModifiers modifiers);

    TextBox& m_box;
    Qt::MouseButtons m_buttons;
};

// Types `text` as a keyboard would, a key press for each character (a surrogate pair is one).
void typeKeys(QWidget& widget, const QString& text);

// What the view shows, with its line breaks as LF, against the text's own display form.
QString shownText(const TextBox& box);

} // namespace quillet
