#include "platform/files/endsignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace quillet {

namespace {

constexpr std::array<int, 3> endSignals { SIGTERM, SIGHUP, SIGINT };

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

} // namespace

EndSignals::EndSignals(QObject* parent)
    : QObject(parent)
{
    if (writeEnd >= 0)
        return;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd = ends[0];
    writeEnd = ends[1];
    m_notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignals::readPipe);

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
    if (!m_notifier)
        return;
    for (const int signal : endSignals) {
        struct sigaction current
        {
        };
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == onSignal)
            ::signal(signal, SIG_DFL);
    }
    delete m_notifier;
    m_notifier = nullptr;
    const int ends[2] = { readEnd, static_cast<int>(writeEnd) };
    writeEnd = -1;
    readEnd = -1;
    ::close(ends[0]);
    ::close(ends[1]);
}

void EndSignals::readPipe()
{
    unsigned char number = 0;
    while (::read(readEnd, &number, 1) == 1)
        emit received(number);
}

void EndSignals::endAsIfUnhandled(int signal)
{
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    // Only reached if the signal does not end a process by default.
    std::_Exit(128 + signal);
}

} // namespace quillet
