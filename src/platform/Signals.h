#pragma once

#include <signal.h>

#include <chrono>
#include <functional>
#include <utility>

// The service's signals, handled synchronously on the thread that runs the
// imports: they are blocked and then waited for or polled, so an import is
// never interrupted in the middle of a write.
namespace Signals {

enum class Received { None, Terminate, Stop };

// Blocks SIGTERM, SIGINT and SIGUSR1 for the calling thread (and the threads
// it starts later).
void BlockServiceSignals();
// Waits up to `milliseconds` for one of them; None when the time ran out.
// SIGTERM and SIGINT give Terminate, SIGUSR1 gives Stop.
Received WaitFor(long milliseconds);
// True when SIGTERM or SIGINT is pending (without taking it).
bool TerminatePending();
// Name of the last terminating signal taken ("SIGTERM" or "SIGINT").
const char* LastTerminateName();
// The exit status of a process ended by that signal, as a shell reports it:
// 130 for SIGINT, 143 for SIGTERM.
int LastTerminateExitStatus();

// Blocks SIGTERM and SIGINT while the object lives, so that a batch import
// polls for them between two slots (as the service does) instead of dying in
// the middle of a write; afterwards they are unblocked and a pending one is
// taken (not delivered).
class ScopedTerminateBlock {
public:
    ScopedTerminateBlock();
    ~ScopedTerminateBlock();
    ScopedTerminateBlock(const ScopedTerminateBlock&) = delete;
    ScopedTerminateBlock& operator=(const ScopedTerminateBlock&) = delete;
    // True when SIGTERM or SIGINT arrived while blocked.
    bool Received() const;

private:
    bool wasBlocked_[2] = {false, false};
};

// A check for a terminate signal asked no more than once per interval (a
// look is a system call, and an import asks between every two slots); once
// it said yes it keeps saying so. The time between looks is taken from the
// coarse monotonic clock (a few milliseconds fine), a fraction of the
// precise clock's cost.
class ThrottledCheck {
public:
    ThrottledCheck(std::function<bool()> check, std::chrono::milliseconds interval)
        : check_(std::move(check)), interval_(interval) {}
    bool operator()();

private:
    std::function<bool()> check_;
    std::chrono::nanoseconds interval_;
    std::chrono::nanoseconds next_{0};
    bool seen_ = false;
};

// While it lives, the calling thread takes no asynchronous signal; a thread
// started meanwhile inherits that and never takes one: a worker thread that
// took SIGTERM or SIGINT would end the process instead of the thread that
// polls for them.
class NoSignalsForNewThreads {
public:
    NoSignalsForNewThreads();
    ~NoSignalsForNewThreads();
    NoSignalsForNewThreads(const NoSignalsForNewThreads&) = delete;
    NoSignalsForNewThreads& operator=(const NoSignalsForNewThreads&) = delete;

private:
    sigset_t old_;  // the thread's signal mask before
};

// A write past the file-size limit (ulimit -f) fails with an error that is
// reported like any other write error, instead of killing the process.
void IgnoreFileSizeSignal();

}  // namespace Signals
