#pragma once

#include <QSize>

class QWidget;

namespace quillet {

// How much wider and taller a caption control (label, button, check box, option button) must be
// for its whole caption to show in the font it really draws with; zero where it fits or where the
// control has no caption.
QSize captionShortfall(const QWidget& control);

// Grows every caption control of the form that would cut its caption off, once, when the form
// first shows: the forms keep their design sizes wherever the font allows it, and only a caption
// that still does not fit widens or heightens its own control.
void growCaptionsWhenShown(QWidget& form);

} // namespace quillet
