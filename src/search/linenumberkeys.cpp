#include "linenumberkeys.h"

#include <algorithm>

namespace quillet {

LineNumberKey lineNumberKey(int key, Qt::KeyboardModifiers modifiers, const QString& typed)
{
    if (typed.isEmpty() || modifiers & (Qt::ControlModifier | Qt::MetaModifier))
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
