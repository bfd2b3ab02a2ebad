#pragma once

class QAbstractButton;
class QWidget;

namespace quillet {

// Makes `button` the form's cancel button: Esc, with no modifier, that no control of the form took
// for itself, presses it. (A dialog built on QDialog has this already, through its reject().)
void setCancelButton(QWidget& form, QAbstractButton& button);

} // namespace quillet
