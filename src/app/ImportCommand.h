#pragma once

#include <iosfwd>
#include <string>

struct ProcessWide;

struct ImportArgs {
    std::string from;
    std::string to;
    bool test = false;
    bool progress = false;  // draw a progress bar on standard error
};

// `import`: one import of all variables. 0 after a successful import or when
// there was nothing to import, 1 when the run ended with errors or the
// variables could not be read, 2 for bad arguments.
int RunImportCommand(ProcessWide& pw, const ImportArgs& args, std::ostream& err);
