#pragma once

#include <functional>
#include <memory>

#include "base/DateTime.h"
#include "foundation/SettingKeys.h"
#include "service/ZEPTimer.h"

struct ProcessWide;
struct ImportRequest;
enum class ImportOutcome;

// The service's scheduler: a one-minute tick; when the next wake time has
// come it computes the following one, re-reads the configuration, re-applies
// the verbosity, runs one import of everything and says when it wakes next.
class CommonNTSERVICE {
public:
    using Import = std::function<ImportOutcome(ProcessWide&, const ImportRequest&)>;
    // `import` runs each scheduled import of the configured variables; by
    // default the one way into an import (ImportAsRequested).
    explicit CommonNTSERVICE(ProcessWide& pw, Import import = {});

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
    void RunImport();

    ProcessWide& pw_;
    Import import_;
    ZEPTimer timer_;
    DateTime nextWake_;
    bool busy_ = false;
};
