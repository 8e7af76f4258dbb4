#pragma once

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

}  // namespace Signals
