/*
 * Imports variables the user picks from those linked to the collector. It scans the linked
 * variables, preloads them into a picker and shows the picker through the request's dialogs. It
 * then logs the choice, asks for a date range, and runs RunImportToCsv when CSV output is on,
 * RunImport otherwise. Each early exit logs an activity line and returns NotStarted or
 * NothingToImport; a ZepError anywhere in the sequence becomes Failed.
 */
#include "base/ZepError.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "orchestration/DatabaseImportOrchestration.h"
#include "orchestration/ImportDialogs.h"
#include "targetdb/CommonVarGatherer.h"
#include "targetdb/VariablePickerList.h"

namespace {
void Report(ProcessWide& pw, const std::string& text) { LogActivity(pw, text, 0); }
}  // namespace

ImportOutcome ImportSelectedVariables(ProcessWide& pw, const ImportRequest& r) {
    // In service mode the request is refused before any scan.
    if (pw.gNTServiceMode) {
        Report(pw, "Operation is not supported in NTSERVICE mode.");
        return ImportOutcome::NotStarted;
    }
    try {
        auto scanned = ScanCollectorVariables(pw, r);
        // A null scan ends the import here without a line of its own.
        if (!scanned) return ImportOutcome::NotStarted;
        if (scanned->TotalVariable() <= 0) {
            Report(pw, "Nothing to import into at this time.");
            return ImportOutcome::NothingToImport;
        }
        VariablePickerList picker(pw, scanned->connectionFactory());
        picker.PreLoadVariables(*scanned);
        // Missing dialogs count as a cancel, but the summary is marked cancelled only when dialogs
        // existed, so a request nobody could answer is not recorded as a user's cancel.
        if (!r.dialogs || !r.dialogs->PickVariables(picker)) {
            Report(pw, "Import cancelled by user.");
            if (r.dialogs && r.summary) r.summary->cancelled = true;
            return ImportOutcome::NotStarted;
        }
        auto g = picker.resultVarGatherer();
        if (!g) {
            Report(pw, "Nothing returned. Unable to import.");
            return ImportOutcome::NotStarted;
        }
        if (g->TotalVariable() <= 0) {
            Report(pw, "Nothing to import into at this time.");
            return ImportOutcome::NothingToImport;
        }
        Report(pw, "User selected " + std::to_string(g->TotalVariable()) + " variable(s) in " +
                       std::to_string(g->TotalFacility()) + " facility(s) that are linked to Collector " +
                       pw.gConfiguration.item(Key::Y5ServerInterfaceId));
        // The gatherer is rewound before the detail lines and again after them, so the date range
        // and the run start from the first facility.
        g->MoveFirst();
        while (!g->EOF_Facility()) {
            while (!g->EOF_Variable()) {
                LogActivity(pw,
                            "User Selected Variable Detail : " + g->Current_Facility() + "~" +
                                std::to_string(g->Current_Variable()),
                            1);
                g->MoveNext_Variable();
            }
            g->MoveNext_Facility();
        }
        g->MoveFirst();
        // If no range is chosen, the import ends without running.
        if (!SelectDateRange(pw, *g, r)) return ImportOutcome::NotStarted;
        return pw.gCsvOutput ? RunImportToCsv(pw, *g, r) : RunImport(pw, *g, r);
    } catch (const ZepError& e) {
        Report(pw, "Import terminated with error(s): " + e.text());
        return ImportOutcome::Failed;
    }
}
