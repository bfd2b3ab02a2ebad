#include "linenumberkeys.h"

#include <algorithm>

namespace quillet {

LineNumberKey lineNumberKey(int key, Qt::KeyboardModifiers modifiers, const QString& typed)
{
    if (modifiers & Qt::MetaModifier)
        return LineNumberKey::Passes;
    // Ctrl with a letter types a control character, which is no digit: the box's own paste, cut,
    // copy, undo and select all go with it, as in the Font dialog's size box.
    if (modifiers & Qt::ControlModifier)
        return key >= Qt::Key_A && key <= Qt::Key_Z ? LineNumberKey::Refused
                                                    : LineNumberKey::Passes;
    // The other key that pastes.
    if (key == Qt::Key_Insert && modifiers & Qt::ShiftModifier)
        return LineNumberKey::Refused;
    if (typed.isEmpty())
        return LineNumberKey::Passes;
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return LineNumberKey::Passes;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return LineNumberKey::GoesToLine;
    default:
        break;
    }
    const bool digits = std::all_of(typed.cbegin(), typed.cend(),
        [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    if (digits && !(modifiers & Qt::AltModifier))
        return LineNumberKey::Passes;
    return LineNumberKey::Refused;
}

} // namespace quillet
