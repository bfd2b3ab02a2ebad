#pragma once

#include <QString>

#include <optional>

namespace quillet {

// Where the kernel says how much memory the program may take: the process's files
// (`<proc>/self/cgroup`, `<proc>/meminfo`) and the control groups' folder. The tests give folders
// of their own.
struct MemorySources
{
    QString proc = QStringLiteral("/proc");
    QString controlGroups = QStringLiteral("/sys/fs/cgroup");
};

// Whether `bytes` more memory can be had now. Where the program's memory is limited (a limit on
// its address space, a control group's limit, or a machine without room to spare), a command that
// needs more is refused before it changes anything, instead of running out half way or being
// ended by the kernel's out-of-memory killer.
bool memoryRoomFor(qint64 bytes);
bool memoryRoomFor(qint64 bytes, const MemorySources& sources);

// Whether `bytes` can be had with room to spare: there is room for them, and a quarter of the
// memory the system, or the program's control group, has available now stays free beside them.
bool memoryHoldsComfortably(qint64 bytes);
bool memoryHoldsComfortably(qint64 bytes, const MemorySources& sources);

// What the program's control group and every group above it still let it take before the kernel
// reclaims or kills: the tightest limit less what is charged to that group, with the file pages
// it could drop counted as free. Nothing when no group limits memory or the kernel does not say.
std::optional<qint64> controlGroupRoom(const MemorySources& sources = {});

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
