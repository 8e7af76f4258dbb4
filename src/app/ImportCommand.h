#pragma once

#include <iosfwd>
#include <string>

#include "orchestration/ImportOrchestration.h"

struct ProcessWide;

struct ImportArgs {
    std::string from;
    std::string to;
    bool fixed = false;  // the configured fixed dates (OPTIONS\NOIU\ASKFORDATES\FIX_STARTDATE, FIX_ENDDATE)
    bool test = false;
    bool progress = false;         // draw a progress bar on standard error
    bool wait = false;             // wait for another run in the program folder instead of giving up
    std::string velmUser;          // the Velm super user, when imports need one
    std::string velmPasswordFile;  // the file whose first line is that user's password
};

// Exit statuses of `import`, for monitoring:
constexpr int kExitDone = 0;         // every variable processed without an execution error
constexpr int kExitFailed = 1;       // the run ended with errors, or read nothing at all
constexpr int kExitArguments = 2;    // bad arguments or configuration
constexpr int kExitIncomplete = 3;   // ran to its end, but values are missing (see the activity's summary line)
constexpr int kExitAnotherRun = 75;  // another run holds the program folder (try again later)
// 130 and 143: stopped by SIGINT (Ctrl-C) or SIGTERM between two slots.

// `import`: one import of all variables; one of the statuses above.
int RunImportCommand(ProcessWide& pw, const ImportArgs& args, std::ostream& err);
// The status of a run that ended by itself.
int ImportExitStatus(ImportOutcome outcome, const ImportRunSummary& summary);
