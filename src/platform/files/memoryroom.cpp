#include "platform/files/memoryroom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <sys/mman.h>

namespace quillet {

namespace {

// A small file the kernel writes, read whole; empty when it is not there.
QByteArray kernelFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The number after `key` on the line of a "key value" file that starts with it.
std::optional<qint64> keyedNumber(const QByteArray& lines, const QByteArray& key)
{
    for (const QByteArray& line : lines.split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() >= 2 && parts[0] == key) {
            bool ok = false;
            const qint64 value = parts[1].toLongLong(&ok);
            if (ok)
                return value;
        }
    }
    return std::nullopt;
}

std::optional<qint64> numberIn(const QString& path)
{
    bool ok = false;
    const qint64 value = kernelFile(path).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// What the system could give this program now without swapping, in bytes; nothing when it does
// not say.
std::optional<qint64> availableMemory(const MemorySources& sources)
{
    const std::optional<qint64> kibibytes
        = keyedNumber(kernelFile(sources.proc + QStringLiteral("/meminfo")), "MemAvailable:");
    if (!kibibytes)
        return std::nullopt;
    return *kibibytes * 1024;
}

// The files one version of the control groups keeps its memory figures in.
struct GroupFiles
{
    QString folder; // where the hierarchy with the memory controller is mounted
    QString limit;
    QString charged;
    QByteArray activeFile;
    QByteArray inactiveFile;
};

// The room one group leaves: its limit less what is charged to it, where the file pages it holds
// are given back before the kernel kills anything. Nothing when the group sets no limit.
std::optional<qint64> roomIn(const QString& group, const GroupFiles& files)
{
    const QByteArray limitText = kernelFile(group + u'/' + files.limit).trimmed();
    bool ok = false;
    const qint64 limit = limitText.toLongLong(&ok);
    // "max" in the unified hierarchy, a number near 2^63 in the first one.
    if (!ok || limit >= std::numeric_limits<qint64>::max() / 2)
        return std::nullopt;
    const qint64 charged = numberIn(group + u'/' + files.charged).value_or(0);
    const QByteArray stat = kernelFile(group + QStringLiteral("/memory.stat"));
    const qint64 droppable = keyedNumber(stat, files.activeFile).value_or(0)
        + keyedNumber(stat, files.inactiveFile).value_or(0);
    return std::max<qint64>(0, limit - std::max<qint64>(0, charged - droppable));
}

} // namespace

std::optional<qint64> controlGroupRoom(const MemorySources& sources)
{
    // "0::/path" names the group in the unified hierarchy; "4:memory:/path" (or "4:cpu,memory:")
    // the memory controller's group in the first one.
    QString unifiedPath;
    QString firstPath;
    for (const QByteArray& line :
        kernelFile(sources.proc + QStringLiteral("/self/cgroup")).split('\n')) {
        const qsizetype first = line.indexOf(':');
        const qsizetype second = line.indexOf(':', first + 1);
        if (first < 0 || second < 0)
            continue;
        const QByteArray controllers = line.mid(first + 1, second - first - 1);
        const QString path = QString::fromUtf8(line.mid(second + 1));
        if (line.startsWith("0::"))
            unifiedPath = path;
        else if (controllers.split(',').contains("memory"))
            firstPath = path;
    }
    GroupFiles files;
    QString path;
    if (!firstPath.isEmpty()
        && QFileInfo::exists(sources.controlGroups + QStringLiteral("/memory"))) {
        files = { sources.controlGroups + QStringLiteral("/memory"),
            QStringLiteral("memory.limit_in_bytes"), QStringLiteral("memory.usage_in_bytes"),
            "total_active_file", "total_inactive_file" };
        path = firstPath;
    } else if (!unifiedPath.isEmpty()) {
        files = { sources.controlGroups, QStringLiteral("memory.max"),
            QStringLiteral("memory.current"), "active_file", "inactive_file" };
        path = unifiedPath;
    } else {
        return std::nullopt;
    }
    // Inside a container the group's own folder is often the root of what is mounted.
    if (!QFileInfo::exists(files.folder + path))
        path = QStringLiteral("/");
    // Every group above the process's limits it too: the tightest room counts.
    std::optional<qint64> room;
    for (QString group = QDir::cleanPath(path);;) {
        if (const std::optional<qint64> here = roomIn(files.folder + group, files))
            room = room ? std::min(*room, *here) : *here;
        if (group == u'/' || group.isEmpty())
            break;
        const qsizetype slash = group.lastIndexOf(u'/');
        group = slash <= 0 ? QStringLiteral("/") : group.left(slash);
    }
    return room;
}

bool memoryRoomFor(qint64 bytes)
{
    return memoryRoomFor(bytes, MemorySources {});
}

bool memoryRoomFor(qint64 bytes, const MemorySources& sources)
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
    // A control group's limit is not charged until the pages are touched, and then its
    // out-of-memory killer ends the program: asked beforehand.
    const std::optional<qint64> group = controlGroupRoom(sources);
    return !group || bytes <= *group;
}

bool memoryHoldsComfortably(qint64 bytes)
{
    return memoryHoldsComfortably(bytes, MemorySources {});
}

bool memoryHoldsComfortably(qint64 bytes, const MemorySources& sources)
{
    if (!memoryRoomFor(bytes, sources))
        return false;
    std::optional<qint64> available = availableMemory(sources);
    if (const std::optional<qint64> group = controlGroupRoom(sources))
        available = available ? std::min(*available, *group) : *group;
    return !available || bytes <= *available / 4 * 3;
}

QString notEnoughMemoryMessage()
{
    return QStringLiteral("There is not enough memory to complete this command. The document and "
                          "its file were left as they were.");
}

} // namespace quillet
