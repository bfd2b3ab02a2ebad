#include "platform/files/memoryroom.h"

#include <QFile>

#include <optional>
#include <sys/mman.h>

namespace quillet {

namespace {

// What the system could give this program now without swapping, in bytes; nothing when it does
// not say.
std::optional<qint64> availableMemory()
{
    QFile info(QStringLiteral("/proc/meminfo"));
    if (!info.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& line : info.readAll().split('\n')) {
        if (line.startsWith("MemAvailable:"))
            return line.mid(13).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return std::nullopt;
}

} // namespace

bool memoryRoomFor(qint64 bytes)
{
    if (bytes <= 0)
        return true;
    // A mapping is charged to the address-space limit and to the kernel's overcommit accounting
    // as the allocations would be, and giving it back touches no page.
    void* room = ::mmap(nullptr, static_cast<std::size_t>(bytes), PROT_READ | PROT_WRITE,
        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED)
        return false;
    ::munmap(room, static_cast<std::size_t>(bytes));
    return true;
}

bool memoryHoldsComfortably(qint64 bytes)
{
    if (!memoryRoomFor(bytes))
        return false;
    const std::optional<qint64> available = availableMemory();
    return !available || bytes <= *available / 4 * 3;
}

QString notEnoughMemoryMessage()
{
    return QStringLiteral("There is not enough memory to complete this command. The document and "
                          "its file were left as they were.");
}

} // namespace quillet
