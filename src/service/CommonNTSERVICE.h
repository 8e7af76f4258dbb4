#pragma once

#include <functional>
#include <memory>

#include "base/DateTime.h"
#include "foundation/SettingKeys.h"
#include "service/ZEPTimer.h"

struct ProcessWide;

// The service's scheduler: a one-minute tick; when the next wake time has
// come it computes the following one, re-reads the configuration, re-applies
// the verbosity, runs one import of everything and says when it wakes next.
class CommonNTSERVICE {
public:
    // `runImport` runs one import of all variables; by default the CSV or
    // database import, by the CSV input setting.
    explicit CommonNTSERVICE(ProcessWide& pw, std::function<void()> runImport = {});

    // Window load: the scheduled moment of the current period (maybe past).
    void Load() { ComputeNextWake(true); }
    // Arms the one-minute timer and runs the first check at once.
    void RunNTService();
    void MyMinuteTimer_Timer();
    void ComputeNextWake(bool firstCall);
    bool IsTimeToRun();
    // "Stop": no more ticks; the process stays.
    void Stop() { timer_.Enabled(false); }

    DateTime NextWake() const { return nextWake_; }
    ZEPTimer& MyMinuteTimer() { return timer_; }
    bool Busy() const { return busy_; }

private:
    void RunUnderLock();
    double NumberKey(Key key) const;
    void DefaultImport();

    ProcessWide& pw_;
    std::function<void()> runImport_;
    ZEPTimer timer_;
    DateTime nextWake_;
    bool busy_ = false;
};
