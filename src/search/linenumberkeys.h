#pragma once

#include <QString>
#include <QtCore/qnamespace.h>

namespace quillet {

// What a key pressed in the Go To dialog's line number box does.
enum class LineNumberKey {
    // The box takes it as it would anywhere: a digit, an editing or a caret key.
    Passes,
    // Enter: the dialog goes to the line, and the box still sees the key.
    GoesToLine,
    // A typed character that is no digit: dropped, with a beep.
    Refused,
};

// Navigation and editing keys type no character; only typed characters are filtered. Ctrl with a
// letter types a control character and is dropped, the box's paste among them; Shift+Insert, the
// other paste key, is dropped too, so only a paste with the mouse can still bring other text (the
// number is read leniently). An Alt key that reaches the box is no access key and types nothing,
// not even a digit.
LineNumberKey lineNumberKey(int key, Qt::KeyboardModifiers modifiers, const QString& typed);

} // namespace quillet
