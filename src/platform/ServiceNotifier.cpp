#include "platform/ServiceNotifier.h"

#include <systemd/sd-daemon.h>

#include <cstdint>

namespace {
// A failed send is not the service's business: the manager that asked for
// the messages will notice their absence (a start or watchdog time-out).
void Send(const std::string& message) { (void)sd_notify(0, message.c_str()); }
}  // namespace

SystemdNotifier::SystemdNotifier() {
    std::uint64_t usec = 0;
    // 0: WATCHDOG_USEC and WATCHDOG_PID stay in the environment.
    if (sd_watchdog_enabled(0, &usec) > 0) watchdog_ = std::chrono::microseconds(usec);
}

void SystemdNotifier::Ready() { Send("READY=1"); }

void SystemdNotifier::Status(const std::string& text) {
    // A message is lines of NAME=VALUE: a line break would end the status.
    std::string message = "STATUS=";
    message.reserve(message.size() + text.size());
    for (const char c : text) message += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
    Send(message);
}

void SystemdNotifier::Watchdog() { Send("WATCHDOG=1"); }

void SystemdNotifier::Stopping() { Send("STOPPING=1"); }
