/*
 * Keeps one process-wide save flag, a count of blocks written, and duplicates of the descriptors
 * of an in-place rewrite, so that another thread can wait for a save or undo it before the program
 * ends. A SaveSection object claims the flag when built only if no other holds it, and clears it
 * only if it did claim it. waitWhileBusy polls every 20 ms and gives up once the count has not
 * moved for the given time. beginRewrite and endRewrite bracket the rewrite, and undoStuckRewrite
 * copies the backup over the file under the same lock.
 */
#include "platform/files/savesection.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace quillet {

namespace {

// Set only by the SaveSection whose compare-exchange won, and cleared only by that object's
// destructor.
std::atomic<bool> saving { false };
// Its value means nothing by itself: waitWhileBusy only asks whether it changed between two reads,
// so even a wrap-around still counts as progress.
std::atomic<quint64> blocksWritten { 0 };
// The rewrite under way, for the signals' thread: copies of both descriptors, or -1. The lock is
// held while they are used, so that they are never closed under the one who undoes the rewrite.
std::mutex rewriteMutex;
int rewrittenFile = -1;
int rewriteBackup = -1;

// The caller holds rewriteMutex. Both fields go back to -1, so a later call, such as endRewrite
// after an undo, closes nothing a second time.
void closeRewrite()
{
    if (rewrittenFile >= 0)
        ::close(rewrittenFile);
    if (rewriteBackup >= 0)
        ::close(rewriteBackup);
    rewrittenFile = -1;
    rewriteBackup = -1;
}

// Uses pread and pwrite at explicit offsets, so neither descriptor's file position matters.
// Truncating afterwards drops any tail left by a longer new text. For example, a 100000-byte
// backup over a 150000-byte file is read as 65536 and then 34464 bytes, and the file is cut at
// 100000.
bool copyAll(int from, int to)
{
    char buffer[65536];
    off_t offset = 0;
    for (;;) {
        const ssize_t count = ::pread(from, buffer, sizeof buffer, offset);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            break;
        // A short write goes on with the rest of the buffer at the advanced offset.
        for (ssize_t done = 0; done < count;) {
            const ssize_t written = ::pwrite(to, buffer + done, std::size_t(count - done), offset);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return false;
            done += written;
            offset += written;
        }
    }
    return ::ftruncate(to, offset) == 0 && ::fsync(to) == 0;
}

} // namespace

SaveSection::SaveSection()
{
    bool expected = false;
    // Of two constructors that race, only the first sees false here; the other gets m_entered
    // false.
    m_entered = saving.compare_exchange_strong(expected, true);
}

SaveSection::~SaveSection()
{
    if (m_entered)
        saving.store(false);
}

bool SaveSection::underWay()
{
    return saving.load();
}

void SaveSection::advance()
{
    blocksWritten.fetch_add(1, std::memory_order_relaxed);
}

bool SaveSection::waitWhileBusy(std::chrono::milliseconds still)
{
    quint64 seen = blocksWritten.load();
    auto lastProgress = std::chrono::steady_clock::now();
    // With `still` at 5 s and no call to advance, this returns false after about 250 sleeps.
    while (saving.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const quint64 now = blocksWritten.load();
        if (now != seen) {
            seen = now;
            lastProgress = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - lastProgress >= still) {
            return false;
        }
    }
    return true;
}

void SaveSection::beginRewrite(int fd, int backup)
{
    const std::lock_guard lock(rewriteMutex);
    // Copies left over from a rewrite that was never ended are closed first.
    closeRewrite();
    // Duplicated so that the caller may close its own descriptors. If fcntl fails, the field is -1
    // and undoStuckRewrite does nothing.
    rewrittenFile = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    rewriteBackup = ::fcntl(backup, F_DUPFD_CLOEXEC, 0);
}

void SaveSection::endRewrite()
{
    const std::lock_guard lock(rewriteMutex);
    closeRewrite();
}

bool SaveSection::undoStuckRewrite()
{
    const std::lock_guard lock(rewriteMutex);
    const bool undone
        = rewrittenFile >= 0 && rewriteBackup >= 0 && copyAll(rewriteBackup, rewrittenFile);
    // Closed even when the copy failed, so a second call returns false.
    closeRewrite();
    return undone;
}

} // namespace quillet
