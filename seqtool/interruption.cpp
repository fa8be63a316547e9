/*
 * A process-wide flag set by SIGINT or SIGTERM while an InterruptScope lasts. The handler stores
 * the flag and then calls the scope's optional callback. The scope's destructor restores the
 * handlers it replaced.
 */
#include "interruption.h"

#include <csignal>

namespace {

std::atomic<bool> interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
void (*volatile alsoOnSignal)() = nullptr;
struct sigaction previousInt {}, previousTerm {};

extern "C" void onInterruption(int)
{
    interrupted.store(true);
    // The pointer is read once into a local, so the test and the call use the same value even if
    // the destructor clears it in between.
    if (void (*call)() = alsoOnSignal)
        call();
}

} // namespace

std::atomic<bool> &interruptionFlag() { return interrupted; }

InterruptScope::InterruptScope(void (*onSignal)())
{
    // Cleared before the handlers go in, so a signal from an earlier scope does not carry over.
    interrupted.store(false);
    alsoOnSignal = onSignal;
    struct sigaction action {};
    action.sa_handler = onInterruption;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &previousInt);
    sigaction(SIGTERM, &action, &previousTerm);
}

InterruptScope::~InterruptScope()
{
    sigaction(SIGINT, &previousInt, nullptr);
    sigaction(SIGTERM, &previousTerm, nullptr);
    alsoOnSignal = nullptr;
}
