#pragma once

#include <memory>
#include <string>

#include "orchestration/ImportOrchestration.h"

struct ProcessWide;
class CommonVarGatherer;

// The imports of the variables linked to this collector in the Velm
// database: scan (collector row, facilities, variables, last runs, lock
// dates), date range, run into Velm or into the CSV output file.

// The whole import of every linked variable.
ImportOutcome ImportAll(ProcessWide& pw, const ImportRequest& request);

// Connects, checks the collector and gathers its variables; empty (after
// its message) when the import cannot go on.
std::unique_ptr<CommonVarGatherer> ScanCollectorVariables(ProcessWide& pw, const ImportRequest& request);
// Warns when the collector row links to another version of the program.
void ValidateCollectorVersion(ProcessWide& pw);
void CheckCollectorVersion(ProcessWide& pw, const std::string& luVersion);
// The range of a database import; the UTC form ends at the current UTC time.
bool SelectDateRange(ProcessWide& pw, CommonVarGatherer& gatherer, const ImportRequest& request);
bool SelectDateRangeUtc(ProcessWide& pw, CommonVarGatherer& gatherer, const ImportRequest& request);
ImportOutcome RunImport(ProcessWide& pw, CommonVarGatherer& gatherer, const ImportRequest& request);
ImportOutcome RunImportToCsv(ProcessWide& pw, CommonVarGatherer& gatherer, const ImportRequest& request);
