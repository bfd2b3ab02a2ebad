/*
 * Turns raw Qt events into the two tests the search dialogs' event filters share.
 */
#include "dialogkeys.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace quillet {

bool isEnterPress(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Masking out the keypad flag lets the keypad's Enter count, while Shift, Ctrl or Alt with
    // Enter does not.
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isFocusArrival(const QEvent* event)
{
    return event->type() == QEvent::FocusIn
        && static_cast<const QFocusEvent*>(event)->reason() != Qt::PopupFocusReason;
}

} // namespace quillet
