/*
 * Drives the scheduler on the calling thread. Each pass feeds the watchdog, then waits for a
 * signal no longer than the time to the next tick or the next watchdog ping. It raises the timer
 * once its period has run out. A stop signal only switches the timer off, while a terminate signal
 * leaves the loop.
 */
#include "service/ServiceLoop.h"

#include <chrono>

#include "foundation/ZEPLoggerTXT.h"
#include "platform/Signals.h"
#include "service/CommonNTSERVICE.h"
#include "service/ServiceHeartbeat.h"

int RunServiceLoop(CommonNTSERVICE& service, ZEPLoggerTXT& log, ServiceHeartbeat& heartbeat) {
    using Clock = std::chrono::steady_clock;
    service.Heartbeat(&heartbeat);
    // The configuration is read and the next wake computed: a start that
    // waits for the service (Type=notify) ends here, not after a first
    // import that may take long.
    heartbeat.Ready();
    service.RunNTService();
    ZEPTimer& timer = service.MyMinuteTimer();
    auto nextTick = Clock::now() + std::chrono::milliseconds(timer.Interval());
    for (;;) {
        heartbeat.Alive();
        // With the timer off there is no tick to wait for. The hour is then shortened by
        // LongestWait to the watchdog's pace.
        long wait = 3600 * 1000L;
        if (timer.Enabled()) {
            wait = static_cast<long>(
                std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now()).count());
            if (wait < 0) wait = 0;
        }
        const Signals::Received got = Signals::WaitFor(heartbeat.LongestWait(wait));
        if (got == Signals::Received::Terminate) break;
        if (got == Signals::Received::Stop) {
            service.Stop();
            log.WriteLog("Stop requested (SIGUSR1): the scheduler timer is off; the process stays.", 0);
            continue;
        }
        // A wake-up that comes early falls through without a tick. nextTick is taken after the
        // handler returns and with the interval it may have changed, so a long import pushes the
        // next tick back by its own length.
        if (timer.Enabled() && Clock::now() >= nextTick) {
            timer.RaiseTimer();
            nextTick = Clock::now() + std::chrono::milliseconds(timer.Interval());
        }
    }
    heartbeat.Stopping();
    log.WriteLog(std::string("Service is ending on request (") + Signals::LastTerminateName() + ").", 0);
    return 0;
}
