#pragma once

#include <QString>

namespace quillet {

// Whether `bytes` more memory can be had now. Where the program's memory is limited (a limit on
// its address space, or a machine without room to spare), a command that needs more is refused
// before it changes anything, instead of running out half way.
bool memoryRoomFor(qint64 bytes);

// Whether `bytes` can be had with room to spare: there is room for them, and a quarter of the
// memory the system has available now stays free beside them.
bool memoryHoldsComfortably(qint64 bytes);

// What the document's text box may take, beyond the text itself, for each character it is given:
// the piece table's edit buffers and the line index, with generous room to spare. The box lays
// out only the lines on the screen, so this errs on the side of refusing.
constexpr qint64 TextBoxBytesPerCharacter = 8;
// The same for each line of a text held as a file's bytes, which the box does not copy.
constexpr qint64 TextBoxBytesPerLine = 64;

// What a command that ran out of memory tells the user; the document and the file stay as they
// were.
QString notEnoughMemoryMessage();

} // namespace quillet
