#pragma once

#include "platform/files/filereader.h"
#include "platform/text/bytetext.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace quillet {

// A file read and indexed as a ByteText on a thread of its own, so that the window can show the
// first screen and go on taking keys while a large file is read.
class BackgroundIndex
{
public:
    struct Result
    {
        std::shared_ptr<const ByteText> text; // none when the file could not be read
        QString error;
    };

    // How the file's bytes are had: read, telling `progress` how far it got, or a file to read on
    // demand.
    using Read = std::function<ReadResult(const ReadProgress& progress)>;

    // Starts at once; `whenDone` is called on the reading thread when the result is ready, and
    // never after this is destroyed. Where the bytes `read` gives cannot be held and indexed for
    // lack of memory, `insteadOnDemand` (when given) opens the file to be read on demand.
    BackgroundIndex(Read read, std::function<void()> whenDone, Read insteadOnDemand = {});
    // Stops the reading and lets the thread go without waiting for it: indexing a file of many
    // gigabytes cannot be cut short, and a window that opens another file or a new document must
    // not freeze until it ends. What it made is dropped when it ends.
    ~BackgroundIndex();
    BackgroundIndex(const BackgroundIndex&) = delete;
    BackgroundIndex& operator=(const BackgroundIndex&) = delete;

    // How far it got, from 0 to 1.
    double progress() const;
    // Waits for the thread, and gives its result.
    Result take();

private:
    // What the thread and this share: the thread may outlive this.
    struct Shared
    {
        std::atomic<qint64> read { 0 };
        std::atomic<qint64> size { 1 };
        std::atomic<bool> indexing { false };
        std::atomic<bool> stop { false };
        std::mutex doneMutex;
        std::function<void()> whenDone;
        Result result;
    };
    static void run(Shared& shared, const Read& read, const Read& insteadOnDemand);

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

} // namespace quillet
