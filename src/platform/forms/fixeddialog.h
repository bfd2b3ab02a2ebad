#pragma once

#include <QFont>
#include <QString>

#include <optional>

class QWidget;

namespace quillet {

// A fixed dialog window: its caption, a close box but no minimize or maximize button, a client
// area of the given size in twips that the user cannot resize, and no button in the taskbar. Its
// controls draw in the form face unless they name their own, and a caption that would still be
// cut off grows its control when the dialog first shows.
void setUpFixedDialog(QWidget& dialog, const QString& caption, int clientWidth, int clientHeight);

// Puts a control at its design position and size in twips.
void placeInTwips(QWidget& control, int left, int top, int width, int height);

// The bold fonts the forms use for their captions and controls.
QFont boldFont(const QString& family, qreal points);

// Moves the dialog's outer frame to `left` and, when given, `top` (twips); without a top the
// dialog stands where the system would put it, in the middle of the screen's height. The dialog,
// frame included, is kept inside the screen's available area.
void moveDialogInTwips(QWidget& dialog, double left, std::optional<double> top);

} // namespace quillet
