#include "platform/text/backgroundindex.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace quillet {

BackgroundIndex::BackgroundIndex(Read read, std::function<void()> whenDone, Read insteadOnDemand)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->whenDone = std::move(whenDone);
    const auto work = [shared = m_shared, read = std::move(read),
                          instead = std::move(insteadOnDemand)] { run(*shared, read, instead); };
    try {
        m_thread = std::thread(work);
    } catch (const std::system_error&) {
        // No thread to be had (its stack needs address space a limit may not leave): the file is
        // read here, and the window waits for it as it would for a file read whole.
        work();
    }
}

BackgroundIndex::~BackgroundIndex()
{
    {
        const std::lock_guard lock(m_shared->doneMutex);
        m_shared->stop = true;
        m_shared->whenDone = nullptr;
    }
    if (m_thread.joinable())
        m_thread.detach();
}

void BackgroundIndex::run(Shared& shared, const Read& read, const Read& insteadOnDemand)
{
    const ReadProgress progress = [&shared](qint64 done, qint64 total) {
        shared.read = done;
        shared.size = std::max<qint64>(total, 1);
        return !shared.stop.load();
    };
    const auto readAndIndex = [&](const Read& how) {
        ReadResult file = how(progress);
        if (file.ok && !shared.stop) {
            shared.indexing = true;
            const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
            shared.result.text = std::make_shared<const ByteText>(file.source
                    ? ByteText::index(std::move(file.source), threads)
                    : ByteText::index(std::move(file.bytes), threads));
            shared.result.error.clear();
        } else {
            shared.result.error = file.error;
        }
    };
    const QString noRoom = QStringLiteral("There is not enough memory to read the whole file.");
    try {
        readAndIndex(read);
    } catch (const std::bad_alloc&) {
        // The bytes read are gone with the unwinding; a file read on demand needs only its index.
        shared.result.text.reset();
        shared.result.error = noRoom;
        if (insteadOnDemand && !shared.stop) {
            try {
                shared.indexing = false;
                readAndIndex(insteadOnDemand);
            } catch (const std::bad_alloc&) {
                shared.result.text.reset();
                shared.result.error = noRoom;
            }
        }
    }
    const std::lock_guard lock(shared.doneMutex);
    if (shared.whenDone && !shared.stop)
        shared.whenDone();
}

double BackgroundIndex::progress() const
{
    // Reading takes most of the time; indexing on every core the rest.
    const double read = double(m_shared->read.load()) / double(m_shared->size.load());
    return m_shared->indexing ? 0.9 : 0.9 * std::min(read, 1.0);
}

BackgroundIndex::Result BackgroundIndex::take()
{
    if (m_thread.joinable())
        m_thread.join();
    return std::move(m_shared->result);
}

} // namespace quillet
