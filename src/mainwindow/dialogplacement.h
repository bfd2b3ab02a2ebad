#pragma once

class QWidget;

namespace quillet {

class Quillet;

// Where the search dialogs stand when they load: their left edge `fromRight` twips left of the
// main window's right edge, and their middle at the middle of the window's height. A window not
// taller than the dialog (`dialogHeight`, frame included) leaves the dialog at the height the
// system gives it. The sums run in single precision, as the dialogs were designed to.
void placeBesideMainWindow(
    QWidget& dialog, const Quillet& window, float fromRight, float dialogHeight);

} // namespace quillet
