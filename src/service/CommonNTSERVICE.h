#pragma once

#include <functional>
#include <memory>

#include "base/DateTime.h"
#include "foundation/SettingKeys.h"
#include "service/ServiceStatus.h"
#include "service/ZEPTimer.h"

struct ProcessWide;
struct ImportRequest;
enum class ImportOutcome;
class ServiceHeartbeat;

// The service's scheduler: a one-minute tick; when the next wake time has
// come it computes the following one, re-reads the configuration, re-applies
// the verbosity, runs one import of everything and says when it wakes next.
// With a heartbeat it tells the service manager its status line after every
// tick and keeps the watchdog fed during an import.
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
    void Stop();
    // Where the status lines and the watchdog's pings go; none by default.
    void Heartbeat(ServiceHeartbeat* heartbeat) { heartbeat_ = heartbeat; }
    // The line `systemctl status` shows (see ServiceStatusLine).
    std::string StatusLine() const;

    DateTime NextWake() const { return nextWake_; }
    ZEPTimer& MyMinuteTimer() { return timer_; }
    bool Busy() const { return busy_; }

private:
    void RunUnderLock();
    double NumberKey(Key key) const;
    void RunImport();
    void SendStatus();

    ProcessWide& pw_;
    Import import_;
    ZEPTimer timer_;
    DateTime nextWake_;
    bool busy_ = false;
    ServiceHeartbeat* heartbeat_ = nullptr;
    ServiceStatusState status_;
};
