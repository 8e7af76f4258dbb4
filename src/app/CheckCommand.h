#pragma once

#include <iosfwd>
#include <string>

#include "foundation/RunRecord.h"

namespace CLI {
class App;
}

// x27350-cli check: a monitoring plugin after the Nagios plugin conventions.
// It reads the program folder's run record only (no configuration, no log,
// nothing written), prints one status line and exits with its status.
constexpr int kCheckOk = 0;
constexpr int kCheckWarning = 1;
constexpr int kCheckCritical = 2;
constexpr int kCheckUnknown = 3;

struct CheckArgs {
    // Ages of the last complete import, in whole minutes as typed; empty
    // takes the default.
    std::string warning;
    std::string critical;
};
constexpr long kCheckDefaultWarningMinutes = 60;
constexpr long kCheckDefaultCriticalMinutes = 180;

struct CheckVerdict {
    int status = kCheckUnknown;
    // "X27350 OK - last import 13:00 complete, 459 values, 12 min ago | age=720s;3600;10800 ..."
    std::string line;
};

// The judgement of a program folder's run record at `now`: the worst of
// what the last import's outcome says (complete OK; incomplete or stopped
// WARNING; failed or nothing to import CRITICAL) and of the age of the last
// complete import against the thresholds (none recorded: CRITICAL). No
// record, one that cannot be read, or thresholds that are not whole minutes
// from 1 up with the warning not above the critical one: UNKNOWN.
CheckVerdict JudgeLastImport(const RunRecordRead& read, const std::string& folder, ZonedTime now,
                             const CheckArgs& args);

// Adds the "check" subcommand to `app`.
CLI::App* AddCheckCommand(CLI::App* app, CheckArgs& args);

// The status line of the program folder's record now, on `out`; its status.
int RunCheckCommand(const std::string& folder, const CheckArgs& args, std::ostream& out);

// The line of a check that could not judge (bad arguments): UNKNOWN.
std::string CheckUnknownLine(const std::string& why);
