#pragma once

namespace quillet {

class Quillet;
class StatusBarCommands;

// The main window's load step: empties the text, applies the settings files, builds the status
// bar and starts a new document. On any failure it shows one message and returns false; the
// program must then end without showing the window.
bool Form_Load(Quillet& window, StatusBarCommands& statusBar);

// Writes the eight settings files from the live controls and ends the program.
void FileWrite(Quillet& window);

} // namespace quillet
