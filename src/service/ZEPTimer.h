#pragma once

#include <functional>
#include <string>

class ZEPLoggerTXT;

// A periodic tick with an id for the log. It does not run by itself: the
// service loop asks it how long to wait and raises it when the time is up,
// so the handler runs on the thread that runs the imports.
class ZEPTimer {
public:
    ZEPTimer();

    void Enabled(bool value) {
        enabled_ = value && interval_ > 0;
        requested_ = value;
    }
    bool Enabled() const { return enabled_; }
    // Negative values are ignored; a new period re-applies the enabled state.
    void Interval(long milliseconds) {
        if (milliseconds < 0) return;
        interval_ = milliseconds;
        Enabled(requested_);
    }
    long Interval() const { return interval_; }
    void id(const std::string& v) { id_ = v; }
    const std::string& id() const { return id_; }
    void LogHandler(ZEPLoggerTXT* log) { log_ = log; }

    // The Timer event.
    std::function<void()> Timer;
    // What the system's timer callback does: log, raise, log.
    void RaiseTimer();

private:
    long interval_ = 0;
    bool enabled_ = false;
    bool requested_ = false;
    std::string id_;
    ZEPLoggerTXT* log_ = nullptr;
};
