#include "platform/files/memoryroom.h"

#include <sys/mman.h>

namespace quillet {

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

QString notEnoughMemoryMessage()
{
    return QStringLiteral("There is not enough memory to complete this command. The document and "
                          "its file were left as they were.");
}

} // namespace quillet
