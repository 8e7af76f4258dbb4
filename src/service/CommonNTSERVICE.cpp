/*
 * Runs the scheduled import inside the service. RunNTService starts a one-minute timer. Each tick
 * checks nextWake_, rereads the configuration, applies the log settings, takes the program
 * folder's run lock and calls the import function, recording the outcome as a
 * ScheduledImportResult in status_. The status line, built from status_ and nextWake_, goes to the
 * heartbeat after each tick, when an import starts, and on Stop. The import function comes in
 * through the constructor, so a caller can replace the real import.
 */
#include "service/CommonNTSERVICE.h"

#include <cmath>
#include <memory>

#include <unistd.h>

#include "base/TextForms.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "foundation/RunLock.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "orchestration/ImportOrchestration.h"
#include "orchestration/ProgramEntryPoint.h"
#include "platform/Clock.h"
#include "platform/Signals.h"
#include "service/ServiceHeartbeat.h"

namespace {
// A wake-up whose import did not run to a summary.
ScheduledImportResult EndedAt(DateTime at, ScheduledImportResult::Ending ending, std::string detail = {}) {
    ScheduledImportResult r;
    r.started = at;
    r.ending = ending;
    r.detail = std::move(detail);
    return r;
}
}  // namespace

CommonNTSERVICE::CommonNTSERVICE(ProcessWide& pw, Import import) : pw_(pw), import_(std::move(import)) {
    // An empty function falls back to ImportAsRequested, so import_ can always be called.
    if (!import_) import_ = ImportAsRequested;
}

double CommonNTSERVICE::NumberKey(Key key) const {
    // A missing or non-numeric setting reads as 0.
    return SettingsReader(pw_.gConfiguration).Number(key).value_or(0.0);
}

void CommonNTSERVICE::ComputeNextWake(bool firstCall) {
    const DateTime now = pw_.clock.Now();
    const DateTime today = now.date();
    // Converts minutes to whole seconds, rounded: 1.5 gives 90.
    auto minutes = [](double m) { return static_cast<std::int64_t>(std::llround(m * 60)); };  // in seconds
    const SettingsReader c(pw_.gConfiguration);
    if (c.Flag(Key::ScheduleHourly)) {
        // Hourly: this hour at the set minute. At 10:40 with minute 15 that is 10:15, already
        // past, so a first call runs at the next tick; later calls give 11:15.
        nextWake_ = today.addSeconds(minutes(now.hour() * 60.0 + NumberKey(Key::ScheduleHourlyMinute)));
        if (!firstCall) nextWake_ = nextWake_.addSeconds(3600);
    } else if (c.Flag(Key::ScheduleMinutely)) {
        // Minutely: a first call wakes now, and later calls wait the set number of minutes from
        // now; 0 minutes means every tick.
        nextWake_ = now;
        if (!firstCall) nextWake_ = nextWake_.addSeconds(minutes(NumberKey(Key::ScheduleMinutelyMinute)));
    } else {
        // Daily: hour 2 and minute 30 give 02:30 today, moved to tomorrow after each run.
        nextWake_ =
            today.addSeconds(minutes(NumberKey(Key::ScheduleDailyHour) * 60.0 + NumberKey(Key::ScheduleDailyMinute)));
        if (!firstCall) nextWake_ = nextWake_.addDays(1);
    }
}

bool CommonNTSERVICE::IsTimeToRun() {
    if (pw_.clock.Now() >= nextWake_) {
        // The next slot is set before the import runs. The log line and the status during the run
        // therefore already show it, and a run that fails or finds the configuration unreadable
        // still waits for the next slot.
        ComputeNextWake(false);
        return true;
    }
    return false;
}

void CommonNTSERVICE::RunNTService() {
    timer_.LogHandler(&pw_.gLog);
    // 60000 ms. The handler is also called once before the timer is enabled, so the first check
    // does not wait a minute.
    timer_.Interval(60000);
    timer_.id("NTService_Scheduler");
    timer_.Timer = [this] { MyMinuteTimer_Timer(); };
    MyMinuteTimer_Timer();
    timer_.Enabled(true);
}

void CommonNTSERVICE::MyMinuteTimer_Timer() {
    // busy_ keeps a tick that arrives during a long import from starting a second run.
    if (busy_) return;
    busy_ = true;
    const DateTime woke = pw_.clock.Now();
    try {
        if (IsTimeToRun()) {
            // Rereading the configuration on every run lets edited settings take effect without
            // restarting the service.
            if (pw_.gConfiguration.ReadConfig()) {
                // Non-numeric verbosity gives 0, as at start-up.
                const auto v = SettingsReader(pw_.gConfiguration).Number(Key::LogVerbosity);
                // The value is rounded half to even and clamped to -32768..32767.
                pw_.gLog.Verbosity(v ? static_cast<int>(TextForms::RoundHalfEvenClamped(*v, -32768, 32767)) : 0);
                pw_.gLog.AssertVerbosity();
                pw_.gLog.MaxFileBytes(RepairLogMaxBytes(pw_.gConfiguration.item(Key::LogMaxMb)));
                RunUnderLock();
                pw_.gLog.WriteLog("Going to Sleep mode. Will next wake up at : " + TextForms::DisplayDate(nextWake_),
                                  0);
            } else {
                status_.last = EndedAt(woke, ScheduledImportResult::Ending::ConfigurationUnreadable);
            }
        }
    } catch (const ZepError& e) {
        pw_.gLog.WriteLog("Scheduled run failed: " + e.text(), 0);
        status_.last = EndedAt(woke, ScheduledImportResult::Ending::Failed);
    }
    // Cleared however the tick ended, so the status never shows an import in progress after it is
    // over.
    status_.importing.reset();
    busy_ = false;
    SendStatus();
}

void CommonNTSERVICE::Stop() {
    timer_.Enabled(false);
    status_.schedulerOn = false;
    SendStatus();
}

std::string CommonNTSERVICE::StatusLine() const {
    // A copy, so nextWake_ can be added without changing status_.
    ServiceStatusState state = status_;
    state.nextWake = nextWake_;
    return ServiceStatusLine(state, pw_.clock.Now());
}

void CommonNTSERVICE::SendStatus() {
    if (heartbeat_) heartbeat_->Status(StatusLine());
}

// A run started by hand (x27350-cli import, the window) may hold the program
// folder: this scheduled run is then skipped, never run beside it.
void CommonNTSERVICE::RunUnderLock() {
    if (pw_.programFolder.empty()) {
        RunImport();
        return;
    }
    std::string heldBy, error;
    // The returned lock object stays in scope until RunImport below returns.
    const auto lock = RunLock::Take(pw_.programFolder, "x27350 NTSERVICE", pw_.clock.Now(), false, heldBy, error);
    if (!lock) {
        // No lock with an empty error means another holder, named in heldBy; a non-empty error
        // means taking the lock itself failed.
        status_.last = EndedAt(pw_.clock.Now(), ScheduledImportResult::Ending::Skipped,
                               error.empty() ? "another import holds the program folder (" + heldBy + ")"
                                             : "the run lock could not be taken: " + error);
        pw_.gLog.WriteLog(
            error.empty()
                ? "Another import is running in this program folder (" + heldBy + "); this scheduled run is skipped."
                : "Cannot take the run lock of the program folder: " + error + "; this scheduled run is skipped.",
            0);
        return;
    }
    RunImport();
}

void CommonNTSERVICE::RunImport() {
    using Ending = ScheduledImportResult::Ending;
    ImportRequest request;
    // Asked between two slots: the watchdog is fed there, so that a long
    // catch-up is not taken for a hang.
    auto stopAsked = std::make_shared<bool>(false);
    Signals::ThrottledCheck terminate([] { return Signals::TerminatePending(); }, std::chrono::milliseconds(10));
    // Copied into a local so that the hooks do not capture this.
    ServiceHeartbeat* heartbeat = heartbeat_;
    request.hooks.shouldStop = [terminate, heartbeat, stopAsked]() mutable {
        if (heartbeat) heartbeat->Alive();
        if (!terminate()) return false;
        *stopAsked = true;
        return true;
    };
    if (heartbeat) {
        // The waits before a retry may be long: the watchdog is fed meanwhile.
        request.hooks.sleep = [heartbeat](long milliseconds) { heartbeat->Sleep(milliseconds); };
        request.hooks.onVariable = [heartbeat](std::int32_t, std::int32_t, const std::string&) { heartbeat->Alive(); };
    }
    // The schedule dialog's "Test (Korvan Velm is NEVER modified)": the run
    // decides every value and writes none, and stores no last run.
    request.testMode = !SettingsReader(pw_.gConfiguration).Flag(Key::RealOperationMode);
    if (request.testMode) {
        LogActivity(pw_,
                    "Test mode (" + Path(Key::RealOperationMode) +
                        " is not YES): Korvan Velm is not modified and no last run is stored.",
                    0);
    }
    ImportRunSummary summary;
    request.summary = &summary;
    ScheduledImportResult result;
    result.started = pw_.clock.Now();
    result.testMode = request.testMode;
    // Set and sent before the import, so the status line shows the run while it lasts.
    status_.importing = result.started;
    SendStatus();
    switch (import_(pw_, request)) {
        case ImportOutcome::Succeeded:
            result.valuesWritten = summary.valuesWritten;
            if (summary.HasProblems()) {
                result.ending = Ending::Problems;
                result.detail = summary.ProblemsLine();
            } else {
                result.ending = Ending::Complete;
            }
            break;
        case ImportOutcome::Failed:
            // A failure that follows a terminate request is reported as Stopped, not Failed.
            result.ending = *stopAsked ? Ending::Stopped : Ending::Failed;
            if (!*stopAsked && !summary.lastRunNotStored.empty()) {
                // Values that will come again, or wait for a date: the journal says why, naming the file.
                result.detail = summary.lastRunNotStored;
                const std::string line = summary.lastRunNotStored + "\n";
                // Also written to standard error; the result of write is ignored.
                if (::write(STDERR_FILENO, line.data(), line.size()) < 0) {
                    // the session log has it too
                }
            }
            break;
        case ImportOutcome::NothingToImport:
            result.ending = Ending::NothingToImport;
            break;
        case ImportOutcome::NotStarted:
            result.ending = Ending::NotStarted;
            break;
    }
    status_.last = result;
}
