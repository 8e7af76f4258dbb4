/*
 * Keeps the service's signals blocked and takes them synchronously with sigtimedwait, or looks at
 * them with sigpending, so none is delivered asynchronously. lastName is the state WaitFor and
 * TerminatePending set and LastTerminateName and LastTerminateExitStatus read; before any
 * terminate signal it reads "SIGTERM". ScopedTerminateBlock and NoSignalsForNewThreads change the
 * calling thread's mask for a scope and restore it in their destructors.
 */
#include "platform/Signals.h"

#include <signal.h>
#include <time.h>

#include <cerrno>
#include <string>

namespace Signals {

namespace {
const char* lastName = "SIGTERM";

sigset_t ServiceSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGUSR1);
    return set;
}
}  // namespace

void BlockServiceSignals() {
    const sigset_t set = ServiceSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

Received WaitFor(long milliseconds) {
    const sigset_t set = ServiceSet();
    // A negative wait becomes an immediate look; 1500 ms, for example, splits into 1 s and
    // 500000000 ns.
    if (milliseconds < 0) milliseconds = 0;
    timespec ts{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    for (;;) {
        const int sig = sigtimedwait(&set, nullptr, &ts);
        if (sig < 0) {
            if (errno == EINTR) continue;
            return Received::None;  // EAGAIN: time ran out
        }
        if (sig == SIGUSR1) return Received::Stop;
        // Any other signal taken from the set is SIGTERM or SIGINT.
        lastName = sig == SIGINT ? "SIGINT" : "SIGTERM";
        return Received::Terminate;
    }
}

bool TerminatePending() {
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) != 0) return false;
    // With both pending the name is SIGINT's; with neither, lastName is left as it was.
    if (sigismember(&pending, SIGINT))
        lastName = "SIGINT";
    else if (sigismember(&pending, SIGTERM))
        lastName = "SIGTERM";
    return sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGINT) == 1;
}

const char* LastTerminateName() { return lastName; }

int LastTerminateExitStatus() { return std::string(lastName) == "SIGINT" ? 128 + SIGINT : 128 + SIGTERM; }

ScopedTerminateBlock::ScopedTerminateBlock() {
    sigset_t old;
    sigemptyset(&old);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    pthread_sigmask(SIG_BLOCK, &set, &old);
    // Which of the two were blocked before, so the destructor unblocks only those this object
    // blocked.
    wasBlocked_[0] = sigismember(&old, SIGTERM) == 1;
    wasBlocked_[1] = sigismember(&old, SIGINT) == 1;
}

ScopedTerminateBlock::~ScopedTerminateBlock() {
    // Take what is pending so that unblocking does not deliver it.
    sigset_t set;
    sigemptyset(&set);
    if (!wasBlocked_[0]) sigaddset(&set, SIGTERM);
    if (!wasBlocked_[1]) sigaddset(&set, SIGINT);
    timespec zero{0, 0};
    // Takes pending ones with a zero wait, one at a time, until none of those about to be
    // unblocked is left.
    while (Received() && sigtimedwait(&set, nullptr, &zero) > 0) {
    }
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

bool ScopedTerminateBlock::Received() const { return TerminatePending(); }

void IgnoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

NoSignalsForNewThreads::NoSignalsForNewThreads() {
    sigset_t all;
    sigfillset(&all);
    // Synchronous faults stay deliverable, as the system wants them.
    for (const int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&all, s);
    pthread_sigmask(SIG_BLOCK, &all, &old_);
}

NoSignalsForNewThreads::~NoSignalsForNewThreads() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

bool ThrottledCheck::operator()() {
    // Sticky: after one yes, check_ is never called again. The first call looks at once, since
    // next_ starts at zero.
    if (seen_) return true;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    const std::chrono::nanoseconds now = std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    if (now < next_) return false;
    next_ = now + interval_;
    seen_ = check_();
    return seen_;
}

}  // namespace Signals
