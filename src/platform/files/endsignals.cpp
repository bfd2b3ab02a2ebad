#include "platform/files/endsignals.h"

#include "platform/files/savesection.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <system_error>
#include <unistd.h>

namespace quillet {

namespace {

constexpr std::array<int, 3> endSignals { SIGTERM, SIGHUP, SIGINT };
// Written by the destructor to stop the thread; no signal has the number 0.
constexpr unsigned char StopWatching = 0;
// How long the event loop may take to write the copy and end, once it has begun.
constexpr std::chrono::seconds LongestEnding { 60 };
// How long a save may write nothing (a slow disk syncing, a network file system) before it counts
// as stuck.
constexpr std::chrono::seconds LongestSilentSave { 30 };

// The pipe's ends, for the handler; -1 while no EndSignals lives.
volatile sig_atomic_t writeEnd = -1;
int readEnd = -1;

void onSignal(int signal)
{
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal that will be seen; this one can be dropped.
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &number, 1);
    errno = savedErrno;
}

// The next byte of the pipe, waiting for it; -1 when the pipe failed.
int nextByte()
{
    for (;;) {
        unsigned char number = 0;
        const ssize_t got = ::read(readEnd, &number, 1);
        if (got == 1)
            return number;
        if (got < 0 && errno != EAGAIN && errno != EINTR)
            return -1;
        pollfd pipe { readEnd, POLLIN, 0 };
        ::poll(&pipe, 1, -1);
    }
}

} // namespace

EndSignals::EndSignals(QObject* parent, std::function<void(int)> whenStuck)
    : QObject(parent)
    , m_whenStuck(std::move(whenStuck))
{
    if (writeEnd >= 0)
        return;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd = ends[0];
    writeEnd = ends[1];
    try {
        m_thread = std::thread([this] { watch(); });
    } catch (const std::system_error&) {
        ::close(ends[0]);
        ::close(ends[1]);
        writeEnd = -1;
        readEnd = -1;
        return;
    }

    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : endSignals) {
        // A program started with a signal ignored (nohup) keeps ignoring it.
        struct sigaction previous
        {
        };
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

EndSignals::~EndSignals()
{
    if (!m_thread.joinable())
        return;
    for (const int signal : endSignals) {
        struct sigaction current
        {
        };
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == onSignal)
            ::signal(signal, SIG_DFL);
    }
    [[maybe_unused]] const ssize_t written = ::write(writeEnd, &StopWatching, 1);
    m_thread.join();
    const int ends[2] = { readEnd, static_cast<int>(writeEnd) };
    writeEnd = -1;
    readEnd = -1;
    ::close(ends[0]);
    ::close(ends[1]);
}

void EndSignals::watch()
{
    for (;;) {
        const int number = nextByte();
        if (number <= 0)
            return;
        // Delivered to the event loop, which owns this object.
        emit received(number);
        waitForEnding(number);
    }
}

void EndSignals::waitForEnding(int signal)
{
    for (;;) {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < StuckAfter) {
            if (m_ending.load() != Ending::Nobody)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (m_ending.load() != Ending::Nobody || !SaveSection::underWay())
            break;
        // An event loop busy saving is not stuck: ended now, the save would leave the file half
        // written. Once the save is over, the event loop takes the signal as it takes any.
        if (SaveSection::waitWhileBusy(LongestSilentSave))
            continue;
        // Stuck inside the save: the file gets its old text back before the program ends.
        SaveSection::undoStuckRewrite();
        break;
    }
    Ending expected = Ending::Nobody;
    if (m_ending.compare_exchange_strong(expected, Ending::SignalThread)) {
        if (m_whenStuck)
            m_whenStuck(signal);
        endAsIfUnhandled(signal);
    }
    // The event loop is writing the copy: it ends the process when it is done, or this thread
    // does once it has had long enough.
    std::this_thread::sleep_for(LongestEnding);
    endAsIfUnhandled(signal);
}

bool EndSignals::beginEnding()
{
    Ending expected = Ending::Nobody;
    return m_ending.compare_exchange_strong(expected, Ending::EventLoop)
        || expected == Ending::EventLoop;
}

void EndSignals::endAsIfUnhandled(int signal)
{
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Only reached if the signal does not end a process by default.
    std::_Exit(128 + signal);
}

} // namespace quillet
