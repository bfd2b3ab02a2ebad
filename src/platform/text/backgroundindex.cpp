#include "platform/text/backgroundindex.h"

#include <algorithm>
#include <new>

namespace quillet {

BackgroundIndex::BackgroundIndex(Read read, std::function<void()> whenDone)
    : m_whenDone(std::move(whenDone))
    , m_thread([this, read = std::move(read)] { run(read); })
{ }

BackgroundIndex::~BackgroundIndex()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void BackgroundIndex::run(const Read& read)
{
    try {
        ReadResult file = read([this](qint64 done, qint64 total) {
            m_read = done;
            m_size = std::max<qint64>(total, 1);
            return !m_stop.load();
        });
        if (file.ok && !m_stop) {
            m_indexing = true;
            const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
            m_result.text
                = std::make_shared<const ByteText>(ByteText::index(std::move(file.bytes), threads));
        } else {
            m_result.error = file.error;
        }
    } catch (const std::bad_alloc&) {
        m_result.text.reset();
        m_result.error = QStringLiteral("There is not enough memory to read the whole file.");
    }
    if (m_whenDone && !m_stop)
        m_whenDone();
}

double BackgroundIndex::progress() const
{
    // Reading takes most of the time; indexing on every core the rest.
    const double read = double(m_read.load()) / double(m_size.load());
    return m_indexing ? 0.9 : 0.9 * std::min(read, 1.0);
}

BackgroundIndex::Result BackgroundIndex::take()
{
    if (m_thread.joinable())
        m_thread.join();
    return std::move(m_result);
}

} // namespace quillet
