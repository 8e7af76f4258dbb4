/*
 * Turns a finished import into a run record and writes it, together with an optional metrics file.
 * ClassifyRun maps the import's outcome and summary to a RunOutcome. MakeRunRecord copies the
 * summary's counts and the facilities' earliest start and latest end into the record.
 * WriteRunRecord carries the last complete end forward from the record on disk, then writes both
 * files atomically. A write failure is logged and passed to the caller's callback but never
 * changes the run's outcome.
 */
#include "orchestration/RunRecordWriter.h"

#include <algorithm>

#include "base/TextForms.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "foundation/RunMetrics.h"
#include "foundation/SettingKeys.h"
#include "orchestration/ImportOrchestration.h"
#include "platform/FileSystem.h"

RunOutcome ClassifyRun(ImportOutcome outcome, const ImportRunSummary& summary, bool stopped) {
    // A stop request overrides every reported outcome, including Succeeded.
    if (stopped) return RunOutcome::Stopped;
    switch (outcome) {
        case ImportOutcome::NothingToImport:
            return RunOutcome::NothingToImport;
        case ImportOutcome::Succeeded:
            // A success that read nothing is classed as Failed, so such a run does not set the
            // last complete end to its own end.
            if (summary.ReadNothing()) return RunOutcome::Failed;
            return summary.HasProblems() ? RunOutcome::Incomplete : RunOutcome::Complete;
        case ImportOutcome::Failed:
        case ImportOutcome::NotStarted:
            // Failed and NotStarted fall through to the final Failed, which also covers any value
            // outside the enum.
            break;
    }
    return RunOutcome::Failed;
}

RunRecord MakeRunRecord(const std::string& folder, RunMode mode, ZonedTime start, ZonedTime end, RunOutcome outcome,
                        std::optional<int> exitStatus, const ImportRunSummary& s) {
    RunRecord r;
    r.folder = folder;
    r.mode = mode;
    r.start = start;
    r.end = end;
    r.outcome = outcome;
    r.exitStatus = exitStatus;
    r.valuesWritten = s.valuesWritten;
    r.variablesAttempted = s.variablesAttempted;
    r.variablesFailedValidation = s.variablesFailedValidation;
    r.variablesUnreadable = s.variablesWithoutRecord;
    r.sourceReadErrors = s.sourceErrors;
    r.facilitiesSkipped = s.facilitiesSkipped;
    r.dataFilesSkipped = s.source.filesSkipped;
    r.uploadFailed = s.uploadFailed;
    r.problemCount = s.ProblemCount();
    r.problems = s.ProblemsLine();
    r.facilities = s.facilities;
    // From is the earliest facility start and to is the latest facility end; undated facilities
    // are skipped, so if none are dated both stay empty. For example, facilities covering
    // 01:00–03:00 and 00:30–02:00 give 00:30–03:00.
    for (const FacilityRecord& f : s.facilities) {
        if (f.from && (!r.from || *f.from < *r.from)) r.from = f.from;
        if (f.to && (!r.to || *r.to < *f.to)) r.to = f.to;
    }
    // Only a complete run sets its own end; for any other outcome, WriteRunRecord fills this from
    // the earlier record.
    if (outcome == RunOutcome::Complete) r.lastCompleteEnd = end;
    return r;
}

std::string MetricsFolder(const ProcessWide& pw) {
    // A blank or whitespace-only setting turns the metrics file off.
    const std::string configured(TextForms::Trim(pw.gConfiguration.item(Key::MetricsFolder)));
    if (configured.empty()) return {};
    const std::string folder = FileSystem::NativePath(configured);
    // An absolute native path is kept; anything else, such as "metrics", becomes that folder under
    // the program folder.
    return folder.front() == '/' ? folder : FileSystem::Join(pw.programFolder, folder);
}

namespace {

// Writes `text` to `path` whole or not at all, after removing what an
// earlier write that was killed left behind (the run lock keeps a second
// writer of the same file away).
std::optional<std::string> WriteWhole(const std::string& path, const std::string& text, unsigned mode) {
    FileSystem::RemoveStaleTemporaryCopies(path);
    return FileSystem::WriteFileAtomic(path, text, mode);
}

void Report(ProcessWide& pw, const std::string& text, const std::function<void(const std::string&)>& failed) {
    // The line is logged even when no callback is given.
    LogActivity(pw, text, 0);
    if (failed) failed(text);
}

void WriteMetrics(ProcessWide& pw, const RunRecord& record, const std::function<void(const std::string&)>& failed) {
    const std::string folder = MetricsFolder(pw);
    if (folder.empty()) return;
    const std::string path = FileSystem::Join(folder, MetricsFileName(pw.programFolder));
    // Collectors share the folder: a file of the same name labelled with
    // another program folder is that collector's, and stays as it is.
    if (const auto old = FileSystem::ReadFile(path)) {
        const auto owner = FolderLabelOf(*old);
        // A file with no label, or with this folder's label, is overwritten.
        if (owner && *owner != record.folder) {
            Report(pw,
                   "The metrics file " + TextForms::PathExcerpt(path) +
                       " was not written: it holds the metrics of the program folder " + *owner +
                       ". Give the program folders that share " + Path(Key::MetricsFolder) +
                       " different names, or remove the file if that folder is no longer used.",
                   failed);
            return;
        }
    }
    if (const auto error = WriteWhole(path, MetricsText(record), 0644)) {
        Report(pw, "The metrics file " + TextForms::PathExcerpt(path) + " was not written: " + *error, failed);
    }
}

}  // namespace

void WriteRunRecord(ProcessWide& pw, RunRecord record, const std::function<void(const std::string&)>& failed) {
    // A complete run already carries its own end; any other outcome takes the last complete end
    // from the record on disk.
    if (record.outcome != RunOutcome::Complete) {
        const RunRecordRead before = ReadRunRecord(pw.programFolder);
        if (before.record) {
            record.lastCompleteEnd = before.record->lastCompleteEnd;
        } else if (before.state == RunRecordRead::State::Damaged) {
            LogActivity(pw,
                        "The run record " + before.path + " it replaces could not be read (" + before.problem +
                            "): the end of the last complete import is not known.",
                        0);
        }
    }
    const std::string path = RunRecordPath(pw.programFolder);
    if (const auto error = WriteWhole(path, RunRecordJson(record), 0660)) {
        Report(pw, "The run record " + path + " was not written: " + *error, failed);
    }
    // The metrics file is attempted even when the run record could not be written.
    WriteMetrics(pw, record, failed);
}
