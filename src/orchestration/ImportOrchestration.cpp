/*
 * Chooses and drives an import. ImportAsRequested picks the variable source, the run goes through
 * ReportImportRun's logging and summary, and a run record is written afterwards unless the run was
 * a test, was cancelled or has no program folder. SelectDateRangeFor and SelectDateRangeUtcFor
 * serve both the database and CSV gatherers. They set the gatherer's default start and end in
 * LookupLastRun from the configuration (service or unattended runs), from fixed dates, or from the
 * front end's dialogs. ScanCsvVariables and ImportAllFromCsv form the database-free path: read the
 * CSV list, settle an interrupted append, choose the range, then run CommonImportCSVFromCSV.
 */
#include "orchestration/ImportOrchestration.h"

#include <cmath>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "cloud/CloudUpload.h"
#include "csvfiles/CommonVarGathererCSV.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "import/CommonTypeDateManager.h"
#include "import/RelativeDateRange.h"
#include "import/VarGathererBase.h"
#include "orchestration/CommonImportCSVFromCSV.h"
#include "orchestration/DatabaseImportOrchestration.h"
#include "orchestration/ImportDialogs.h"
#include "orchestration/RunRecordWriter.h"
#include "platform/Clock.h"
#include "platform/Signals.h"

// The range is taken without asking anyone when running as a service or when the request is
// unattended.
bool ServiceRange(const ProcessWide& pw, const ImportRequest& r) { return pw.gNTServiceMode || r.unattendedRange; }

// Only service or unattended runs store last runs, and never in test mode.
bool StoresLastRun(const ProcessWide& pw, const ImportRequest& r) { return ServiceRange(pw, r) && !r.testMode; }

namespace {
// The fixed range of an interactive import: the caller's, or the configured one.
std::pair<DateTime, DateTime> FixedRange(const ProcessWide& pw, const ImportRequest& r) {
    // A fixed range from the caller takes precedence over the configured start and end dates.
    if (r.fixedRange) return *r.fixedRange;
    const SettingsReader settings(pw.gConfiguration);
    return {settings.DateOrThrow(Key::AskForDatesFixStartDate), settings.DateOrThrow(Key::AskForDatesFixEndDate)};
}

bool HideUi(const ProcessWide& pw, const ImportRequest& r) {
    // A fixed range from the caller also hides the dialog, so either condition sends the range to
    // FixedRange.
    return r.fixedRange || SettingsReader(pw.gConfiguration).Flag(Key::AskForDatesHideUi);
}
}  // namespace

std::unique_ptr<CommonVarGathererCSV> ScanCsvVariables(ProcessWide& pw) {
    pw.gLog.LSM_Run();
    LogActivity(pw, "Reading variables to process from csv file.", 0);
    auto g = std::make_unique<CommonVarGathererCSV>(pw);
    // The message shown is the gatherer's own description of what went wrong with the list file.
    if (!g->ReadKorvanVelm()) {
        // The list is a file, not the database: say what is wrong with it.
        pw.gMsgBoxHandler.ZepMsgBox(g->ReadProblem(), MsgBox::Exclamation);
        return nullptr;
    }
    LogActivity(pw,
                "Found " + std::to_string(g->TotalVariable()) + " variable(s) in " +
                    std::to_string(g->TotalFacility()) + " facility(s) that are linked to Collector '" +
                    g->CollectorName + "'",
                0);
    g->MoveFirst();
    while (!g->EOF_Facility()) {
        while (!g->EOF_Variable()) {
            // Here the variable is already text, unlike the database gatherer, where it is
            // converted with std::to_string.
            LogActivity(pw, "Found Variable Detail : " + g->Current_Facility() + "~" + g->Current_Variable(), 1);
            g->MoveNext_Variable();
        }
        g->MoveNext_Facility();
    }
    return g;
}

namespace {
// The range of an interactive import: the fixed dates, or the user's choice
// in the front end's dialog (the UTC one when `utc` is given). Without a
// front end nobody can choose, and the import is cancelled.
bool InteractiveRange(ProcessWide& pw, VarGathererBase& g, const ImportRequest& r,
                      const std::optional<UtcRangeQuestion>& utc) {
    // With the dialog hidden, the dates are set without logging or asking anyone.
    if (HideUi(pw, r)) {
        const auto [start, end] = FixedRange(pw, r);
        g.LookupLastRun->DefaultStart(start);
        g.LookupLastRun->DefaultEnd(end);
        return true;
    }
    LogActivity(pw, "Waiting for user to select import date range ...", 0);
    std::optional<std::pair<DateTime, DateTime>> range;
    // With no dialogs the range stays empty and the import is cancelled. The summary's cancelled
    // flag is set only when a dialog existed and the user cancelled.
    if (r.dialogs) range = utc ? r.dialogs->AskDateRangeUtc(*utc) : r.dialogs->AskDateRange();
    if (!range) {
        LogActivity(pw, "Import cancelled by user.", 0);
        if (r.dialogs && r.summary) r.summary->cancelled = true;
        return false;
    }
    // The chosen dates become the gatherer's default start and end for every facility's last-run
    // lookup.
    g.LookupLastRun->DefaultStart(range->first);
    g.LookupLastRun->DefaultEnd(range->second);
    LogActivity(pw,
                "Date Range selected : from " + TextForms::DisplayDate(range->first) + " to " +
                    TextForms::DisplayDate(range->second),
                0);
    return true;
}

UtcRangeQuestion UtcQuestion(const ProcessWide& pw, const VarGathererBase& g,
                             const std::function<std::string()>& collectorZoneName) {
    UtcRangeQuestion q;
    q.collectTzId = g.CollectorTimeZoneID;
    q.collectTzOff = g.CollectorTimeZoneOffset;
    q.interfaceTzOff = g.InterfaceTimezoneOffset;
    // An empty callback leaves the collector zone name empty.
    if (collectorZoneName) q.collectorZoneName = collectorZoneName();
    q.interfaceZoneName = InterfaceZoneName(pw.timeZone);
    return q;
}
}  // namespace

bool SelectDateRangeFor(ProcessWide& pw, VarGathererBase& g, const ImportRequest& r, DateTime utcNow,
                        const std::function<std::string()>& collectorZoneName) {
    // When the indirect type is on, every run uses the UTC range.
    if (IndirectTypeOn(pw.gConfiguration)) return SelectDateRangeUtcFor(pw, g, r, utcNow, collectorZoneName);
    if (!ServiceRange(pw, r)) return InteractiveRange(pw, g, r, std::nullopt);
    // The service range starts at the configured default last run and ends at the clock's current
    // time.
    g.LookupLastRun->DefaultStart(SettingsReader(pw.gConfiguration).DateOrThrow(Key::DefaultLastRun));
    g.LookupLastRun->DefaultEnd(pw.clock.Now());
    return true;
}

bool SelectDateRangeUtcFor(ProcessWide& pw, VarGathererBase& g, const ImportRequest& r, DateTime now,
                           const std::function<std::string()>& collectorZoneName) {
    if (!ServiceRange(pw, r)) {
        // Only asked when the dialog will show it (it may connect to Velm).
        std::optional<UtcRangeQuestion> q;
        if (!HideUi(pw, r)) q = UtcQuestion(pw, g, collectorZoneName);
        return InteractiveRange(pw, g, r, q);
    }
    // The configured last run is moved back by the collector's offset in minutes. For example,
    // with an offset of 60, start 08:00 becomes 07:00. llround rounds any fractional minutes.
    const DateTime start = SettingsReader(pw.gConfiguration)
                               .DateOrThrow(Key::DefaultLastRun)
                               .addSeconds(-std::llround(g.CollectorTimeZoneOffset * 60));
    // The end drops the minutes and seconds of now and then subtracts the interface's offset. For
    // example, now 14:37 with offset -300 gives 14:00 plus 18000 seconds, which is 19:00.
    const DateTime end =
        now.date().addSeconds(now.hour() * 3600).addSeconds(-std::llround(g.InterfaceTimezoneOffset * 60));
    g.LookupLastRun->DefaultStart(start);
    g.LookupLastRun->DefaultEnd(end);
    // The chosen UTC range is logged at level 5.
    pw.gLog.WriteLog(
        "NT Service UTC Dates from: " + TextForms::SystemDateTime(start) + " to " + TextForms::SystemDateTime(end), 5);
    return true;
}

bool SelectDateRangeCsv(ProcessWide& pw, CommonVarGathererCSV& g, const ImportRequest& r) {
    // The CSV gatherer's range ends at the local time.
    return SelectDateRangeFor(pw, g, r, pw.clock.Now());
}

bool SelectDateRangeUtcCsv(ProcessWide& pw, CommonVarGathererCSV& g, const ImportRequest& r) {
    // No zone-name callback is passed here, so the UTC question gets no collector zone name.
    return SelectDateRangeUtcFor(pw, g, r, pw.clock.Now());
}

ImportOutcome ReportImportRun(ProcessWide& pw, const std::string& started, const ImportRequest& request,
                              const std::function<bool(ImportRunSummary&)>& run,
                              const std::function<bool()>& afterSuccess) {
    LogActivity(pw, started, 0);
    ImportRunSummary summary;
    ImportOutcome outcome = ImportOutcome::Failed;
    if (run(summary)) {
        LogActivity(pw, "Import was successful.", 0);
        // If the after-success step fails, only uploadFailed is marked. The outcome stays
        // Succeeded.
        if (afterSuccess && !afterSuccess()) summary.uploadFailed = true;
        const std::string problems = summary.ProblemsLine();
        if (!problems.empty()) LogActivity(pw, problems, 0);
        outcome = ImportOutcome::Succeeded;
    } else {
        LogActivity(pw, "Import terminated with error(s).", 0);
    }
    // The caller's summary receives the run's summary whether the run succeeded or failed.
    if (request.summary) *request.summary = summary;
    return outcome;
}

ImportOutcome RunImportCsvToCsv(ProcessWide& pw, CommonVarGathererCSV& g, const ImportRequest& r) {
    return RunToCsvOutput<CommonImportCSVFromCSV>(pw, g, r);
}

ImportOutcome ImportAllFromCsv(ProcessWide& pw, const ImportRequest& r) {
    try {
        auto g = ScanCsvVariables(pw);
        if (!g) return ImportOutcome::NotStarted;
        // A count below one ends with NothingToImport before the intent file is touched.
        if (g->TotalVariable() < 1) {
            LogActivity(pw, "Nothing to import into at this time.", 0);
            return ImportOutcome::NothingToImport;
        }
        // Before the range is chosen: finishing a stopped run's append may move the last run.
        std::string failure;
        if (!CommonImportCSVFromCSV::FinishInterruptedAppend(pw, failure)) {
            LogActivity(pw, failure, 0);
            LogActivity(pw, "Import terminated with error(s).", 0);
            // The reason is also passed to the caller as the last run that was not stored.
            if (r.summary) r.summary->lastRunNotStored = failure;
            return ImportOutcome::Failed;
        }
        if (!SelectDateRangeCsv(pw, *g, r)) return ImportOutcome::NotStarted;
        return RunImportCsvToCsv(pw, *g, r);
    } catch (const ZepError& e) {
        LogActivity(pw, "Import terminated with error(s): " + e.text(), 0);
        return ImportOutcome::Failed;
    }
}

namespace {
ImportOutcome ImportOf(ProcessWide& pw, const ImportRequest& r) {
    // Configured falls through to the input setting: CSV input reads the CSV list, and otherwise
    // the database is used.
    switch (r.variables) {
        case ImportVariables::PickedInVelm:
            return ImportSelectedVariables(pw, r);
        case ImportVariables::LinkedInVelm:
            return ImportAll(pw, r);
        case ImportVariables::Configured:
            break;
    }
    return pw.gCsvInput ? ImportAllFromCsv(pw, r) : ImportAll(pw, r);
}
}  // namespace

ImportOutcome ImportAsRequested(ProcessWide& pw, const ImportRequest& r) {
    const ZonedTime start = ZonedNow();
    // Every way the import ends passes here, with the run's summary whether
    // the caller asked for it or not.
    ImportRunSummary summary;
    // The copy carries a local summary, so the inner calls always fill one even when the caller
    // passed none.
    ImportRequest request = r;
    request.summary = &summary;
    const ImportOutcome outcome = ImportOf(pw, request);
    if (r.summary) *r.summary = summary;
    // A test writes nothing and must not hide how the last real run ended.
    if (r.testMode || summary.cancelled || pw.programFolder.empty()) return outcome;
    // Without an explicit mode, service mode means Service and anything else means Window.
    const RunMode mode = r.mode.value_or(pw.gNTServiceMode ? RunMode::Service : RunMode::Window);
    // Stopped when the stop ended the run: one asked for after its last slot
    // left it complete.
    const RunOutcome how = ClassifyRun(outcome, summary, summary.stoppedOnRequest);
    // The exit status comes from the run's classification, and the signal's status replaces it
    // below for stopped non-window runs.
    std::optional<int> exitStatus = BatchExitStatus(how);
    // A batch run or the service stopped by a signal has the signal's status.
    if (how == RunOutcome::Stopped && mode != RunMode::Window) exitStatus = Signals::LastTerminateExitStatus();
    // The end time is taken after the run returns. Failures to write the record go to
    // r.recordNotWritten.
    WriteRunRecord(pw, MakeRunRecord(pw.programFolder, mode, start, ZonedNow(), how, exitStatus, summary),
                   r.recordNotWritten);
    return outcome;
}
