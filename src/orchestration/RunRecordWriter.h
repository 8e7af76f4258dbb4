#pragma once

#include <functional>
#include <optional>
#include <string>

#include "foundation/RunRecord.h"
#include "import/ImportRun.h"

struct ProcessWide;
enum class ImportOutcome;

// How a run ended, as the batch front end's exit statuses divide it: a run
// stopped on request is stopped whatever it reported; one that found no
// variable had nothing to import; one that succeeded but read nothing
// failed, and one with problems is incomplete.
RunOutcome ClassifyRun(ImportOutcome outcome, const ImportRunSummary& summary, bool stopped);

// The record of a run from what it reported; its last complete end is this
// run's end when it is complete (WriteRunRecord fills it otherwise).
RunRecord MakeRunRecord(const std::string& folder, RunMode mode, ZonedTime start, ZonedTime end, RunOutcome outcome,
                        std::optional<int> exitStatus, const ImportRunSummary& summary);

// Writes the record of a finished run into the program folder (mode 0660:
// the folder may be shared with an operators' group), taking the last
// complete end from the record it replaces, and, when OPTIONS\METRICS_FOLDER
// names a folder, the metrics file there (mode 0644). Each file is written
// whole or not at all. A file that cannot be written is an activity line,
// and its reason goes to `failed`; the run's own outcome stays as it was.
// An incomplete record's last complete end is taken from the one it replaces.
void WriteRunRecord(ProcessWide& pw, RunRecord record, const std::function<void(const std::string&)>& failed);

// The folder OPTIONS\METRICS_FOLDER names (a relative one under the program
// folder); empty when the setting is blank.
std::string MetricsFolder(const ProcessWide& pw);
