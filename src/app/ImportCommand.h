#pragma once

#include <iosfwd>
#include <string>

struct ProcessWide;

struct ImportArgs {
    std::string from;
    std::string to;
    bool test = false;
    bool progress = false;  // draw a progress bar on standard error
    bool wait = false;      // wait for another run in the program folder instead of giving up
};

// The exit status when another run holds the program folder (try again later).
constexpr int kExitAnotherRun = 75;

// `import`: one import of all variables. 0 after a successful import or when
// there was nothing to import, 1 when the run ended with errors or the
// variables could not be read, 2 for bad arguments, kExitAnotherRun when
// another import runs in the program folder (without `wait`).
int RunImportCommand(ProcessWide& pw, const ImportArgs& args, std::ostream& err);
