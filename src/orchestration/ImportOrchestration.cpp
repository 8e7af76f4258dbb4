#include "orchestration/ImportOrchestration.h"

#include <cmath>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "cloud/CloudUpload.h"
#include "csvfiles/CommonVarGathererCSV.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingsReader.h"
#include "import/CommonTypeDateManager.h"
#include "import/VarGathererBase.h"
#include "orchestration/CommonImportCSVFromCSV.h"
#include "platform/Clock.h"

bool ServiceRange(const ProcessWide& pw, const ImportRequest& r) { return pw.gNTServiceMode || r.unattendedRange; }

namespace {
// The fixed range of an interactive import: the caller's, or the configured one.
std::pair<DateTime, DateTime> FixedRange(const ProcessWide& pw, const ImportRequest& r) {
    if (r.fixedRange) return *r.fixedRange;
    const SettingsReader settings(pw.gConfiguration);
    return {settings.DateOrThrow("OPTIONS\\NOIU\\ASKFORDATES\\FIX_STARTDATE"),
            settings.DateOrThrow("OPTIONS\\NOIU\\ASKFORDATES\\FIX_ENDDATE")};
}

bool HideUi(const ProcessWide& pw, const ImportRequest& r) {
    return r.fixedRange || SettingsReader(pw.gConfiguration).IsExactlyTrue("OPTIONS\\NOIU\\ASKFORDATES\\HIDE_UI");
}
}  // namespace

std::unique_ptr<CommonVarGathererCSV> ScanCsvVariables(ProcessWide& pw) {
    pw.gLog.LSM_Run();
    LogActivity(pw, "Reading variables to process from csv file.", 0);
    auto g = std::make_unique<CommonVarGathererCSV>(pw);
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
            LogActivity(pw, "Found Variable Detail : " + g->Current_Facility() + "~" + g->Current_Variable(), 1);
            g->MoveNext_Variable();
        }
        g->MoveNext_Facility();
    }
    return g;
}

namespace {
// The range of an interactive import: the fixed dates, or the user's choice
// in the front end's dialog (none here, so the import is cancelled).
bool InteractiveRange(ProcessWide& pw, VarGathererBase& g, const ImportRequest& r) {
    if (!HideUi(pw, r)) {
        LogActivity(pw, "Waiting for user to select import date range ...", 0);
        LogActivity(pw, "Import cancelled by user.", 0);
        return false;
    }
    const auto [start, end] = FixedRange(pw, r);
    g.LookupLastRun->DefaultStart(start);
    g.LookupLastRun->DefaultEnd(end);
    return true;
}
}  // namespace

bool SelectDateRangeFor(ProcessWide& pw, VarGathererBase& g, const ImportRequest& r, DateTime utcNow) {
    if (IndirectTypeOn(pw.gConfiguration)) return SelectDateRangeUtcFor(pw, g, r, utcNow);
    if (!ServiceRange(pw, r)) return InteractiveRange(pw, g, r);
    g.LookupLastRun->DefaultStart(
        SettingsReader(pw.gConfiguration).DateOrThrow("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN"));
    g.LookupLastRun->DefaultEnd(pw.clock.Now());
    return true;
}

bool SelectDateRangeUtcFor(ProcessWide& pw, VarGathererBase& g, const ImportRequest& r, DateTime now) {
    if (!ServiceRange(pw, r)) return InteractiveRange(pw, g, r);
    const DateTime start = SettingsReader(pw.gConfiguration)
                               .DateOrThrow("OPTIONS\\AUTOMATED_IMPORT\\DEFAULT_LAST_RUN")
                               .addSeconds(-std::llround(g.CollectorTimeZoneOffset * 60));
    const DateTime end =
        now.date().addSeconds(now.hour() * 3600).addSeconds(-std::llround(g.InterfaceTimezoneOffset * 60));
    g.LookupLastRun->DefaultStart(start);
    g.LookupLastRun->DefaultEnd(end);
    pw.gLog.WriteLog(
        "NT Service UTC Dates from: " + TextForms::SystemDateTime(start) + " to " + TextForms::SystemDateTime(end), 5);
    return true;
}

bool SelectDateRangeCsv(ProcessWide& pw, CommonVarGathererCSV& g, const ImportRequest& r) {
    // The CSV gatherer's range ends at the local time.
    return SelectDateRangeFor(pw, g, r, pw.clock.Now());
}

bool SelectDateRangeUtcCsv(ProcessWide& pw, CommonVarGathererCSV& g, const ImportRequest& r) {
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
        if (afterSuccess && !afterSuccess()) summary.uploadFailed = true;
        const std::string problems = summary.ProblemsLine();
        if (!problems.empty()) LogActivity(pw, problems, 0);
        outcome = ImportOutcome::Succeeded;
    } else {
        LogActivity(pw, "Import terminated with error(s).", 0);
    }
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
        if (g->TotalVariable() < 1) {
            LogActivity(pw, "Nothing to import into at this time.", 0);
            return ImportOutcome::NothingToImport;
        }
        if (!SelectDateRangeCsv(pw, *g, r)) return ImportOutcome::NotStarted;
        return RunImportCsvToCsv(pw, *g, r);
    } catch (const ZepError& e) {
        LogActivity(pw, "Import terminated with error(s): " + e.text(), 0);
        return ImportOutcome::Failed;
    }
}
