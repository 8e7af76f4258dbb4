#pragma once

#include <chrono>
#include <functional>
#include <string>

class IServiceNotifier;

// The service's messages to the service manager, and the watchdog's pace:
// when the manager watches the service, Alive() sends WATCHDOG=1 once half
// its time-out has passed since the last one. The scheduler's loop calls it
// while it waits, an import between two slots and while it waits to retry,
// so only a service stuck in one call (a driver, a connection) for the whole
// time-out misses it.
class ServiceHeartbeat {
public:
    using Clock = std::chrono::steady_clock;
    // `now` stands in for the steady clock in tests.
    explicit ServiceHeartbeat(IServiceNotifier& notifier, std::function<Clock::time_point()> now = {});

    void Ready();
    void Status(const std::string& text);
    void Stopping();
    // WATCHDOG=1 when it is due (the first call sends it at once); nothing
    // when the manager does not watch.
    void Alive();
    // `milliseconds`, or less: the time until Alive() is due again.
    long LongestWait(long milliseconds) const;
    // Waits `milliseconds`, alive meanwhile.
    void Sleep(long milliseconds);

private:
    IServiceNotifier& notifier_;
    std::function<Clock::time_point()> now_;
    Clock::duration every_{};  // half the manager's time-out; zero: no watchdog
    Clock::time_point last_{};
    bool sent_ = false;
};
