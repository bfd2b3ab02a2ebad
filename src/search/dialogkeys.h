#pragma once

class QEvent;

namespace quillet {

// Enter or Return pressed, with no modifier but the keypad's.
bool isEnterPress(const QEvent* event);

// Focus arriving by any way but the closing of a popup (a context menu), where a text box of
// the dialogs selects its whole text.
bool isFocusArrival(const QEvent* event);

} // namespace quillet
