#include "platform/files/mappingguard.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>

namespace quillet {

namespace {

// The copy under way on this thread: the bytes it reads and where to jump when one of them
// faults. Volatile: the compiler sees no reader of them during the copy, but the handler is one.
thread_local const char* volatile guardedFirst = nullptr;
thread_local const char* volatile guardedEnd = nullptr;
thread_local sigjmp_buf* volatile guardedJump = nullptr;

struct sigaction previousAction
{
};

void onBusError(int signal, siginfo_t* info, void* context)
{
    const char* address = static_cast<const char*>(info->si_addr);
    if (guardedJump && address >= guardedFirst && address < guardedEnd)
        siglongjmp(*guardedJump, 1);
    // Not ours: whatever handled SIGBUS before (the default, which ends the process) takes it.
    // A fault comes back when the instruction runs again; a signal sent by a program is sent
    // again, or passed on.
    ::sigaction(SIGBUS, &previousAction, nullptr);
    if (info->si_code > 0)
        return;
    if ((previousAction.sa_flags & SA_SIGINFO) && previousAction.sa_sigaction)
        previousAction.sa_sigaction(signal, info, context);
    else if (previousAction.sa_handler != SIG_IGN && previousAction.sa_handler != SIG_DFL)
        previousAction.sa_handler(signal);
    else
        ::raise(signal);
}

void installHandler()
{
    struct sigaction action
    {
    };
    action.sa_sigaction = onBusError;
    sigemptyset(&action.sa_mask);
    // Not deferred: the jump leaves the handler without returning, and the signal must not stay
    // blocked on this thread afterwards (a second fault while blocked ends the process).
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    ::sigaction(SIGBUS, &action, &previousAction);
}

} // namespace

bool copyGuarded(void* to, const void* from, std::size_t bytes)
{
    static std::once_flag installed;
    std::call_once(installed, installHandler);
    sigjmp_buf jump;
    guardedFirst = static_cast<const char*>(from);
    guardedEnd = static_cast<const char*>(from) + bytes;
    // Kept in a volatile so the jump back finds it unchanged.
    volatile bool faulted = false;
    if (sigsetjmp(jump, 0) != 0) {
        faulted = true;
    } else {
        guardedJump = &jump;
        // Nor may the copy move out from between the guard's setting and its clearing.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        std::memcpy(to, from, bytes);
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }
    guardedJump = nullptr;
    guardedFirst = nullptr;
    guardedEnd = nullptr;
    return !faulted;
}

} // namespace quillet
