#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/DateTime.h"
#include "cloud/CloudUpload.h"
#include "foundation/RunRecord.h"
#include "import/ImportRun.h"
#include "orchestration/ImportRunSetup.h"

struct ProcessWide;
class DbConnection;
class CommonVarGathererCSV;
class VarGathererBase;
class IImportDialogs;

// Which variables an import takes.
enum class ImportVariables {
    // The configured ones: those of the CSV variable list when CSV input is
    // on, otherwise those linked to the collector in Velm.
    Configured,
    // Every variable linked to the collector in Velm, whatever the CSV input
    // (the window's File menu).
    LinkedInVelm,
    // Those the user picks from the variables linked in Velm (the variable
    // picker); not in service mode.
    PickedInVelm,
};

// How an import was asked for.
struct ImportRequest {
    ImportVariables variables = ImportVariables::Configured;
    bool testMode = false;
    // A range given by the caller (the batch front end's --from/--to), used
    // like the interactive fixed dates.
    std::optional<std::pair<DateTime, DateTime>> fixedRange;
    // The batch front end without dates: the service's range (stored last run
    // to now), and the last run stored afterwards.
    bool unattendedRange = false;
    // The stop flag is hooks.shouldStop: asked between two slots.
    ImportRunHooks hooks;
    // Where the run's summary goes, for a caller that reports it (the batch
    // front end's exit status); none when nobody asks.
    ImportRunSummary* summary = nullptr;
    // Asks for a Velm super user's credentials when the configuration wants
    // them before an import that is not the service's, on the open root
    // connection: the user's name when given and accepted, nothing when
    // cancelled. None: nobody can answer, and the import is cancelled.
    std::function<std::optional<std::string>(DbConnection& root)> superUserLogin;
    // The date-range and variable dialogs of an interactive import; none:
    // nobody can answer, and an import that must ask is cancelled.
    IImportDialogs* dialogs = nullptr;
    // Who asked, for the run record; none: the service in the service's
    // process, the window otherwise.
    std::optional<RunMode> mode;
    // Told why the run record or the metrics file could not be written
    // (after its activity line); the import's outcome stays as it is.
    std::function<void(const std::string& why)> recordNotWritten;
};

enum class ImportOutcome { Succeeded, Failed, NothingToImport, NotStarted };

// The one way into an import, for the command line, the service and the
// window: the import of the request's variables (the CSV variable list or
// Velm, see ImportVariables), its range, its run and its report. Afterwards
// the run record (and the metrics file) say how it ended; not after a test
// run, nor after a question the user cancelled (nothing ran).
ImportOutcome ImportAsRequested(ProcessWide& pw, const ImportRequest& request);

// The whole import of every variable of the CSV variable list into the CSV
// output file: scan, date range, run.
ImportOutcome ImportAllFromCsv(ProcessWide& pw, const ImportRequest& request);

// Reads the variable list; empty when it could not be read (after its box).
std::unique_ptr<CommonVarGathererCSV> ScanCsvVariables(ProcessWide& pw);
// Sets the gatherer's default start and end; false when no range was chosen.
bool SelectDateRangeCsv(ProcessWide& pw, CommonVarGathererCSV& gatherer, const ImportRequest& request);
bool SelectDateRangeUtcCsv(ProcessWide& pw, CommonVarGathererCSV& gatherer, const ImportRequest& request);
// The same for any gatherer. With the indirect type on, the service's range
// ends at the whole hour of `now` (UTC for the database gatherer, local time
// for the CSV one) moved by the interface's offset.
// An interactive UTC range shows the collector's zone by the name that
// `collectorZoneName` reads (none: no name, as for the CSV variable list).
bool SelectDateRangeFor(ProcessWide& pw, VarGathererBase& gatherer, const ImportRequest& request, DateTime now,
                        const std::function<std::string()>& collectorZoneName = {});
bool SelectDateRangeUtcFor(ProcessWide& pw, VarGathererBase& gatherer, const ImportRequest& request, DateTime now,
                           const std::function<std::string()>& collectorZoneName = {});
ImportOutcome RunImportCsvToCsv(ProcessWide& pw, CommonVarGathererCSV& gatherer, const ImportRequest& request);

// What every run procedure reports around its run: the `started` line, then
// `run` (true when it succeeded; it fills the summary), then "Import was
// successful." followed by `afterSuccess` (the upload of a CSV output; false
// when it failed), or "Import terminated with error(s).". A run that
// succeeded but lost or left something out adds one line that names it. The
// summary goes to the request's.
ImportOutcome ReportImportRun(ProcessWide& pw, const std::string& started, const ImportRequest& request,
                              const std::function<bool(ImportRunSummary&)>& run,
                              const std::function<bool()>& afterSuccess = {});

// True when the run stores each facility's last run: the service, or the
// batch front end asking for the service's range.
bool ServiceRange(const ProcessWide& pw, const ImportRequest& request);
// True when the run stores each facility's last run: a run of the service's
// range that is not a test (a test's last run would skip the period it only
// looked at when the real runs resume).
bool StoresLastRun(const ProcessWide& pw, const ImportRequest& request);

// The run of a run class that writes the CSV output file (CommonImportCSV,
// CommonImportCSVFromCSV), reported, then the upload of the file it wrote.
template <class Run, class Gatherer>
ImportOutcome RunToCsvOutput(ProcessWide& pw, Gatherer& gatherer, const ImportRequest& request) {
    std::string outputFile;
    return ReportImportRun(
        pw, "Import started. Output to CSV.", request,
        [&](ImportRunSummary& summary) {
            auto source = SourceForRun(pw);
            if (!source) return false;
            Run run(pw, std::move(source), request.hooks);
            run.StoreLastRun(StoresLastRun(pw, request));
            const bool ok = run.StartImport(gatherer, request.testMode);
            summary = run.Summary();
            outputFile = run.OutputFile();
            return ok;
        },
        [&] { return UploadAfterCsvImport(pw, outputFile); });
}
