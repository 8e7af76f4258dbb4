#include "service/CommonNTSERVICE.h"

#include <cmath>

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

CommonNTSERVICE::CommonNTSERVICE(ProcessWide& pw, Import import) : pw_(pw), import_(std::move(import)) {
    if (!import_) import_ = ImportAsRequested;
}

double CommonNTSERVICE::NumberKey(Key key) const {
    return SettingsReader(pw_.gConfiguration).Number(key).value_or(0.0);
}

void CommonNTSERVICE::ComputeNextWake(bool firstCall) {
    const DateTime now = pw_.clock.Now();
    const DateTime today = now.date();
    auto minutes = [](double m) { return static_cast<std::int64_t>(std::llround(m * 60)); };  // in seconds
    const SettingsReader c(pw_.gConfiguration);
    if (c.Flag(Key::ScheduleHourly)) {
        nextWake_ = today.addSeconds(minutes(now.hour() * 60.0 + NumberKey(Key::ScheduleHourlyMinute)));
        if (!firstCall) nextWake_ = nextWake_.addSeconds(3600);
    } else if (c.Flag(Key::ScheduleMinutely)) {
        nextWake_ = now;
        if (!firstCall) nextWake_ = nextWake_.addSeconds(minutes(NumberKey(Key::ScheduleMinutelyMinute)));
    } else {
        nextWake_ =
            today.addSeconds(minutes(NumberKey(Key::ScheduleDailyHour) * 60.0 + NumberKey(Key::ScheduleDailyMinute)));
        if (!firstCall) nextWake_ = nextWake_.addDays(1);
    }
}

bool CommonNTSERVICE::IsTimeToRun() {
    if (pw_.clock.Now() >= nextWake_) {
        ComputeNextWake(false);
        return true;
    }
    return false;
}

void CommonNTSERVICE::RunNTService() {
    timer_.LogHandler(&pw_.gLog);
    timer_.Interval(60000);
    timer_.id("NTService_Scheduler");
    timer_.Timer = [this] { MyMinuteTimer_Timer(); };
    MyMinuteTimer_Timer();
    timer_.Enabled(true);
}

void CommonNTSERVICE::MyMinuteTimer_Timer() {
    if (busy_) return;
    busy_ = true;
    try {
        if (IsTimeToRun() && pw_.gConfiguration.ReadConfig()) {
            // Non-numeric verbosity gives 0, as at start-up.
            const auto v = SettingsReader(pw_.gConfiguration).Number(Key::LogVerbosity);
            pw_.gLog.Verbosity(v ? static_cast<int>(TextForms::RoundHalfEvenClamped(*v, -32768, 32767)) : 0);
            pw_.gLog.AssertVerbosity();
            RunUnderLock();
            pw_.gLog.WriteLog("Going to Sleep mode. Will next wake up at : " + TextForms::DisplayDate(nextWake_), 0);
        }
    } catch (const ZepError& e) {
        pw_.gLog.WriteLog("Scheduled run failed: " + e.text(), 0);
    }
    busy_ = false;
}

// A run started by hand (x27350-cli import, the window) may hold the program
// folder: this scheduled run is then skipped, never run beside it.
void CommonNTSERVICE::RunUnderLock() {
    if (pw_.programFolder.empty()) {
        RunImport();
        return;
    }
    std::string heldBy, error;
    const auto lock = RunLock::Take(pw_.programFolder, "x27350 NTSERVICE", pw_.clock.Now(), false, heldBy, error);
    if (!lock) {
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
    ImportRequest request;
    request.hooks.shouldStop =
        Signals::ThrottledCheck([] { return Signals::TerminatePending(); }, std::chrono::milliseconds(10));
    // The schedule dialog's "Test (Korvan Velm is NEVER modified)": the run
    // decides every value and writes none, and stores no last run.
    request.testMode = !SettingsReader(pw_.gConfiguration).Flag(Key::RealOperationMode);
    if (request.testMode) {
        LogActivity(pw_,
                    "Test mode (" + Path(Key::RealOperationMode) +
                        " is not YES): Korvan Velm is not modified and no last run is stored.",
                    0);
    }
    import_(pw_, request);
}
