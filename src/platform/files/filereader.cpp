#include "platform/files/filereader.h"

#include "platform/files/filenames.h"
#include "platform/files/filesource.h"
#include "platform/files/memoryroom.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quillet {

namespace {

// Open needs a quarter of a file's size again beside the file read into memory: the chunk index
// and the text box's line index, with room to spare.
constexpr qint64 FileBytesPerIndexByte = 4;

// Past this size a file is read on demand even where memory would hold it. Copying a file into
// fresh memory costs a page fault per 4 KiB and every later pass over it a miss per page, which
// made a 1 GB open take 2-20 s of launch to idle where reading on demand, from the pages the
// kernel already caches, takes a fraction of a second and no memory. Below it, the copy is cheap
// and keeps the text as opened whatever another program later does to the file.
constexpr qint64 HeldInMemoryAtMost = qint64(256) * 1024 * 1024;

ReadResult notEnoughMemory()
{
    ReadResult result;
    result.error = notEnoughMemoryMessage();
    result.outOfRoom = true;
    return result;
}

// The size over which files are read on demand whatever the memory, from the environment; none
// when unset.
std::optional<qint64> onDemandOver()
{
    static const std::optional<qint64> over = []() -> std::optional<qint64> {
        bool number = false;
        const qint64 bytes = qEnvironmentVariable(ReadOnDemandOverVariable).toLongLong(&number);
        return number ? std::optional<qint64>(bytes) : std::nullopt;
    }();
    return over;
}

// A file with a UTF-16 byte-order mark is decoded whole, so it is read whole.
bool startsAsUtf16(int fd)
{
    unsigned char mark[2] = {};
    return ::pread(fd, mark, 2, 0) == 2
        && ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF));
}

// Most of the time of reading a large file into fresh memory goes to the kernel handing out its
// pages at their first touch, a fault each. Asking for them all at once saves the faults' own
// cost. (Pages of 2 MiB would save more, but getting them may stall for seconds while the kernel
// compacts memory, and a desktop's memory is rarely in one piece.)
void prepareForWriting(char* data, qsizetype size)
{
    constexpr quintptr Page = 4096;
    const auto start = (reinterpret_cast<quintptr>(data) + Page - 1) & ~(Page - 1);
    const auto end = (reinterpret_cast<quintptr>(data) + quintptr(size)) & ~(Page - 1);
    if (end > start)
        ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

// Reads the first bytes.size() bytes of a large file on several threads at once, each a part of
// its own: copying from the page cache into fresh memory is work the cores can share. Returns how
// many bytes from the start were read; the rest, if the file turned out shorter or a read failed,
// is left to the reading one block at a time that follows.
qsizetype readInParallel(int fd, QByteArray& bytes, const ReadProgress& progress)
{
    constexpr qsizetype Block = 16 * 1024 * 1024;
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, 4);
    if (threads < 2 || bytes.size() < 8 * Block)
        return 0;
    std::atomic<qint64> done { 0 };
    std::atomic<bool> stop { false };
    std::vector<qsizetype> reached(std::size_t(threads), 0);
    const auto readPart = [&](int part) {
        const qsizetype from = bytes.size() * part / threads;
        const qsizetype to = bytes.size() * (part + 1) / threads;
        prepareForWriting(bytes.data() + from, to - from);
        qsizetype at = from;
        while (at < to && !stop) {
            const ssize_t count = ::pread(
                fd, bytes.data() + at, static_cast<size_t>(std::min(to - at, Block)), off_t(at));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                break;
            at += count;
            done += count;
            // The calling thread reads the first part and tells how far all of them got.
            if (part == 0 && progress && !progress(done.load(), bytes.size()))
                stop = true;
        }
        reached[std::size_t(part)] = at;
    };
    std::vector<std::thread> helpers;
    int started = 1;
    try {
        for (; started < threads; ++started)
            helpers.emplace_back(readPart, started);
    } catch (const std::system_error&) {
        // No thread to spare (its stack needs address space a limit may not leave): the parts
        // it would have read are read here.
    }
    readPart(0);
    for (int part = started; part < threads; ++part)
        readPart(part);
    for (std::thread& helper : helpers)
        helper.join();
    // Whole from the start up to where the first part that ended early stopped.
    for (int part = 0; part < threads; ++part) {
        if (reached[std::size_t(part)] < bytes.size() * (part + 1) / threads)
            return reached[std::size_t(part)];
    }
    return bytes.size();
}

bool shouldReadOnDemand(qint64 size)
{
    if (const std::optional<qint64> over = onDemandOver())
        return size > *over;
    return size > HeldInMemoryAtMost
        || !memoryHoldsComfortably(size + size / FileBytesPerIndexByte);
}

QString describeOpenError(int error, const QString& path)
{
    switch (error) {
    case ENOENT:
        return QStringLiteral("The file %1 does not exist.").arg(path);
    case ENOTDIR:
        return QStringLiteral("The folder of %1 does not exist.").arg(path);
    case EACCES:
    case EPERM:
        return QStringLiteral("Permission denied: %1 cannot be read.").arg(path);
    case EISDIR:
        return QStringLiteral("%1 is a folder, not a file.").arg(path);
    default:
        return QStringLiteral("%1 could not be read: %2.")
            .arg(path, QString::fromLocal8Bit(std::strerror(error)));
    }
}

// Opens `path` to read, or says in `failed` why it cannot. Non-blocking, so that opening a pipe
// never waits for a writer.
int openForReading(const QString& path, ReadResult& failed)
{
    const int fd = ::open(nativeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        failed.error = describeOpenError(errno, path);
    return fd;
}

} // namespace

ReadResult readWholeFile(const QString& path, const ReadProgress& progress)
{
    ReadResult failed;
    const int fd = openForReading(path, failed);
    if (fd < 0)
        return failed;
    return readWholeOpenFile(fd, path, progress);
}

bool readsOnDemand(qint64 size)
{
    return shouldReadOnDemand(size);
}

namespace {

// Keeps a regular file open to be read on demand when `onDemand(size)` says so; reads it whole
// otherwise, and refuses what readWholeOpenFile refuses, in its words.
ReadResult readOrKeepOpen(const QString& path, bool (*onDemand)(qint64 size))
{
    ReadResult failed;
    const int fd = openForReading(path, failed);
    if (fd < 0)
        return failed;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || !onDemand(info.st_size)
        || startsAsUtf16(fd))
        return readWholeOpenFile(fd, path);
    // Nothing is read yet: the index reads each chunk once, and the text each chunk it shows.
    ReadResult result;
    result.ok = true;
    result.source = FileSource::take(fd, info.st_size, path);
    return result;
}

} // namespace

ReadResult readFileBytes(const QString& path)
{
    return readOrKeepOpen(path, shouldReadOnDemand);
}

ReadResult readOnDemand(const QString& path)
{
    return readOrKeepOpen(path, [](qint64) { return true; });
}

ReadResult readWholeOpenFile(int fd, const QString& path, const ReadProgress& progress)
{
    ReadResult result;
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0) {
        result.error = describeOpenError(errno, path);
        ::close(fd);
        return result;
    }
    if (S_ISDIR(info.st_mode)) {
        result.error = describeOpenError(EISDIR, path);
        ::close(fd);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.error = QStringLiteral("%1 is not a regular file.").arg(path);
        ::close(fd);
        return result;
    }
    if (!memoryRoomFor(info.st_size)) {
        ::close(fd);
        return notEnoughMemory();
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);

    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(info.st_size));
    qsizetype filled = readInParallel(fd, bytes, progress);
    for (;;) {
        if (filled == bytes.size()) {
            // The file grew while being read, maybe without end.
            if (!memoryRoomFor(filled)) {
                ::close(fd);
                return notEnoughMemory();
            }
            bytes.resize(bytes.size() + 65536);
        }
        // In blocks, so that whoever waits can be told how far it got.
        constexpr qsizetype Block = 16 * 1024 * 1024;
        const ssize_t count = ::pread(fd, bytes.data() + filled,
            static_cast<size_t>(std::min(bytes.size() - filled, Block)), off_t(filled));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            result.error = describeOpenError(errno, path);
            ::close(fd);
            return result;
        }
        if (count == 0)
            break;
        filled += count;
        if (progress && !progress(filled, std::max<qint64>(info.st_size, filled))) {
            ::close(fd);
            return result;
        }
    }
    ::close(fd);
    bytes.truncate(filled);
    result.ok = true;
    result.bytes = std::move(bytes);
    return result;
}

ReadResult readFileStart(const QString& path, qint64 count)
{
    ReadResult failed;
    const int fd = openForReading(path, failed);
    if (fd < 0)
        return failed;
    struct stat info
    {
    };
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > count) {
        // The rest is left unread: the start is all that is asked for.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        ReadResult result;
        QByteArray bytes(static_cast<qsizetype>(count), Qt::Uninitialized);
        qsizetype filled = 0;
        while (filled < count) {
            const ssize_t got
                = ::read(fd, bytes.data() + filled, static_cast<size_t>(count - filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                result.error = describeOpenError(errno, path);
                ::close(fd);
                return result;
            }
            if (got == 0)
                break;
            filled += got;
        }
        ::close(fd);
        bytes.truncate(filled);
        result.ok = true;
        result.bytes = std::move(bytes);
        return result;
    }
    return readWholeOpenFile(fd, path);
}

} // namespace quillet
