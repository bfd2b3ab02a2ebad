#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace quillet {

// Brings SIGTERM, SIGHUP and SIGINT (a logout, a closed terminal, a shutdown, Ctrl+C) to the event
// loop as the signal received(). The handler itself only writes the signal's number to a pipe; a
// thread of its own reads the pipe, so a signal is taken even while the event loop is stuck. When
// the event loop has not begun to end the program a moment later, that thread runs `whenStuck`
// and ends the process itself. While this lives the signals no longer end the process at once;
// endAsIfUnhandled() does that once the program is ready. One at a time.
class EndSignals : public QObject
{
    Q_OBJECT
public:
    // How long the event loop has to begin ending the program before it counts as stuck.
    static constexpr std::chrono::milliseconds StuckAfter { 2000 };

    // `whenStuck` runs on the signals' own thread, with the signal; it must not touch the windows.
    explicit EndSignals(QObject* parent = nullptr, std::function<void(int)> whenStuck = {});
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // False when the signals could not be taken over; they then end the process as before.
    bool isActive() const { return m_thread.joinable(); }

    // The event loop's handler calls this first: true when it is to end the program, false when
    // the signals' thread already does, in which case the handler must leave the program alone.
    bool beginEnding();

    // Ends the process as `signal` does when nobody handles it, so whoever sent it sees it work.
    [[noreturn]] static void endAsIfUnhandled(int signal);

signals:
    void received(int signal);

private:
    enum class Ending : int { Nobody, EventLoop, SignalThread };
    void watch();
    void waitForEnding(int signal);

    std::thread m_thread;
    std::atomic<Ending> m_ending { Ending::Nobody };
    std::function<void(int)> m_whenStuck;
};

} // namespace quillet
