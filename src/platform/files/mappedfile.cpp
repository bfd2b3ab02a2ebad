/*
 * Maps a file read-only and registers the mapping in a process-wide list of weak references,
 * guarded by a mutex. holding searches that list to find which live mapping a plain byte array
 * points into. Because the list holds only weak references, it never keeps a mapping alive. The
 * destructor unmaps the whole length.
 */
#include "platform/files/mappedfile.h"

#include <algorithm>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <vector>

namespace quillet {

namespace {

// Taken both by map when it registers and by holding when it searches.
std::mutex mappingsMutex;
// Every live mapping, so that its bytes can be traced back to it.
std::vector<std::weak_ptr<const MappedFile>> mappings;

} // namespace

MappedFile::MappedFile(const char* data, qint64 size, const QString& path)
    : m_data(data)
    , m_size(size)
    , m_path(path)
{ }

MappedFile::~MappedFile()
{
    ::munmap(const_cast<char*>(m_data), static_cast<std::size_t>(m_size));
}

std::shared_ptr<const MappedFile> MappedFile::map(int fd, qint64 size, const QString& path)
{
    // An empty file gets no mapping, since a zero-length mmap cannot be made.
    if (size <= 0)
        return nullptr;
    void* data = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED)
        return nullptr;
    // Read from front to back once, by the index; then a chunk at a time where the user looks.
    ::madvise(data, static_cast<std::size_t>(size), MADV_SEQUENTIAL);
    auto* file = new MappedFile(static_cast<const char*>(data), size, path);
    struct stat info
    {
    };
    // When fstat fails, device and inode stay 0.
    if (::fstat(fd, &info) == 0) {
        file->m_device = quint64(info.st_dev);
        file->m_inode = quint64(info.st_ino);
    }
    std::shared_ptr<const MappedFile> mapping(file);
    const std::lock_guard lock(mappingsMutex);
    // Expired entries are pruned at each new mapping, so the list holds the live mappings plus
    // those released since the last map.
    std::erase_if(
        mappings, [](const std::weak_ptr<const MappedFile>& each) { return each.expired(); });
    mappings.push_back(mapping);
    return mapping;
}

std::shared_ptr<const MappedFile> MappedFile::holding(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return nullptr;
    const std::lock_guard lock(mappingsMutex);
    for (const std::weak_ptr<const MappedFile>& each : mappings) {
        std::shared_ptr<const MappedFile> mapping = each.lock();
        // Matches only bytes lying wholly inside one mapping. For example, 10 bytes at offset 4090
        // of a 4096-byte mapping end at 4100 and match nothing.
        if (mapping && bytes.constData() >= mapping->data()
            && bytes.constData() + bytes.size() <= mapping->data() + mapping->size())
            return mapping;
    }
    return nullptr;
}

} // namespace quillet
