#include "platform/Signals.h"

#include <signal.h>
#include <time.h>

#include <cerrno>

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
    if (milliseconds < 0) milliseconds = 0;
    timespec ts{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    for (;;) {
        const int sig = sigtimedwait(&set, nullptr, &ts);
        if (sig < 0) {
            if (errno == EINTR) continue;
            return Received::None;  // EAGAIN: time ran out
        }
        if (sig == SIGUSR1) return Received::Stop;
        lastName = sig == SIGINT ? "SIGINT" : "SIGTERM";
        return Received::Terminate;
    }
}

bool TerminatePending() {
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) != 0) return false;
    if (sigismember(&pending, SIGINT)) lastName = "SIGINT";
    else if (sigismember(&pending, SIGTERM)) lastName = "SIGTERM";
    return sigismember(&pending, SIGTERM) == 1 || sigismember(&pending, SIGINT) == 1;
}

const char* LastTerminateName() { return lastName; }

}  // namespace Signals
