/*
 * Forwards the service's messages to the notifier and paces WATCHDOG=1 at half the notifier's
 * time-out, read once at construction. Alive() records when it last pinged. LongestWait() uses
 * that moment to cap a caller's wait, and Sleep() combines the two so that a long wait still pings
 * on time.
 */
#include "service/ServiceHeartbeat.h"

#include <algorithm>
#include <thread>

#include "platform/ServiceNotifier.h"

ServiceHeartbeat::ServiceHeartbeat(IServiceNotifier& notifier, std::function<Clock::time_point()> now)
    : notifier_(notifier), now_(std::move(now)) {
    if (!now_) now_ = [] { return Clock::now(); };
    // A 30 s time-out gives a ping every 15 s. A zero or negative time-out turns all pacing off.
    every_ = std::chrono::duration_cast<Clock::duration>(notifier_.WatchdogTimeout()) / 2;
}

void ServiceHeartbeat::Ready() { notifier_.Ready(); }

void ServiceHeartbeat::Status(const std::string& text) { notifier_.Status(text); }

void ServiceHeartbeat::Stopping() { notifier_.Stopping(); }

void ServiceHeartbeat::Alive() {
    if (every_ <= Clock::duration::zero()) return;
    const Clock::time_point now = now_();
    // last_ means nothing until sent_ is set, so the first call always pings.
    if (sent_ && now - last_ < every_) return;
    notifier_.Watchdog();
    last_ = now;
    sent_ = true;
}

long ServiceHeartbeat::LongestWait(long milliseconds) const {
    if (every_ <= Clock::duration::zero()) return milliseconds;
    // Before the first ping nothing is left, so the caller waits one millisecond and the next
    // Alive() sends at once.
    const auto left = sent_ ? last_ + every_ - now_() : Clock::duration::zero();
    // At least a millisecond: a loop that waits no time at all would spin.
    const long due = std::max<long>(1, static_cast<long>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    return std::min(milliseconds, due);
}

void ServiceHeartbeat::Sleep(long milliseconds) {
    // The end is measured with the real steady clock, while Alive and LongestWait use now_.
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        Alive();
        const Clock::time_point now = Clock::now();
        if (now >= end) return;
        const long left = static_cast<long>(std::chrono::ceil<std::chrono::milliseconds>(end - now).count());
        std::this_thread::sleep_for(std::chrono::milliseconds(LongestWait(left)));
    }
}
