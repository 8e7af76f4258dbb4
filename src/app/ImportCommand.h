#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "foundation/RunLock.h"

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

// The program folder's run lock for a command `what` that must not run beside
// an import (with `wait`, once the run holding it has ended). Nothing when it
// cannot be taken: the session log and `err` say "BUSY (holder); NOT_DONE
// Use --wait to wait for it.", or why the lock could not be taken, and
// `status` is kExitAnotherRun or kExitFailed.
std::optional<RunLock> TakeRunLock(ProcessWide& pw, const std::string& what, bool wait, const std::string& busy,
                                   const std::string& notDone, std::ostream& err, int& status);

// `import`: one import of all variables; one of the statuses above.
int RunImportCommand(ProcessWide& pw, const ImportArgs& args, std::ostream& err);
// The status of a run that ended by itself.
int ImportExitStatus(ImportOutcome outcome, const ImportRunSummary& summary);
