#pragma once

#include <chrono>
#include <string>

// What a service tells the service manager that started it: that it is
// ready, a one-line status, that it is still alive, that it is stopping. The
// system's one writes to systemd's notification socket; tests use a fake.
class IServiceNotifier {
public:
    virtual ~IServiceNotifier() = default;
    virtual void Ready() = 0;
    // One line; line breaks and other control characters become spaces.
    virtual void Status(const std::string& text) = 0;
    virtual void Watchdog() = 0;
    virtual void Stopping() = 0;
    // How long the manager waits for Watchdog() before it takes the service
    // for hung; zero when it does not watch this process.
    virtual std::chrono::microseconds WatchdogTimeout() const = 0;
};

// systemd's notification socket (NOTIFY_SOCKET) through libsystemd. A
// process started without one (by hand, by a test, by a manager that does
// not listen) sends nothing. The watchdog's time-out is read once, at
// construction, from WATCHDOG_USEC (and WATCHDOG_PID, when set, must be
// this process).
class SystemdNotifier : public IServiceNotifier {
public:
    SystemdNotifier();
    void Ready() override;
    void Status(const std::string& text) override;
    void Watchdog() override;
    void Stopping() override;
    std::chrono::microseconds WatchdogTimeout() const override { return watchdog_; }

private:
    std::chrono::microseconds watchdog_{0};
};
