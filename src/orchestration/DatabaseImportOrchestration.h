#pragma once

#include <memory>
#include <string>

#include "orchestration/ImportOrchestration.h"

struct ProcessWide;
class CommonVarGatherer;
class DbConnection;

// The imports of the variables linked to this collector in the Velm
// database: scan (collector row, facilities, variables, last runs, lock
// dates), date range, run into Velm or into the CSV output file.

// A root connection opened as an import opens it (connection manager from
// the configuration, progress window when there is one), with the import's
// messages on failure; null then.
std::unique_ptr<DbConnection> OpenRootConnection(ProcessWide& pw);
// The main window's connection test: opens a root connection and closes it
// again; the failure messages are those of an import.
bool TestVelmConnection(ProcessWide& pw);

// The whole import of every linked variable.
ImportOutcome ImportAll(ProcessWide& pw, const ImportRequest& request);

// The import of the variables the user picks from those linked to the
// collector (the variable picker), for a range the user chooses. Not in
// service mode.
ImportOutcome ImportSelectedVariables(ProcessWide& pw, const ImportRequest& request);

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
