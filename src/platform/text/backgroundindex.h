#pragma once

#include "platform/files/filereader.h"
#include "platform/text/bytetext.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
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

    // How the file's bytes are had: read, telling `progress` how far it got, or mapped already.
    using Read = std::function<ReadResult(const ReadProgress& progress)>;

    // Starts at once; `whenDone` is called on the reading thread when the result is ready.
    BackgroundIndex(Read read, std::function<void()> whenDone);
    // Stops the reading and waits for the thread.
    ~BackgroundIndex();
    BackgroundIndex(const BackgroundIndex&) = delete;
    BackgroundIndex& operator=(const BackgroundIndex&) = delete;

    // How far it got, from 0 to 1.
    double progress() const;
    // Waits for the thread, and gives its result.
    Result take();

private:
    void run(const Read& read);

    std::atomic<qint64> m_read { 0 };
    std::atomic<qint64> m_size { 1 };
    std::atomic<bool> m_indexing { false };
    std::atomic<bool> m_stop { false };
    std::function<void()> m_whenDone;
    Result m_result;
    std::thread m_thread;
};

} // namespace quillet
