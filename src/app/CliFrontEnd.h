#pragma once

#include <iosfwd>

// The batch front end: parses the command line and runs one command.
// Exit codes: 0 done, 1 the work failed, 2 bad arguments or configuration.
int RunCli(int argc, char** argv, std::ostream& out, std::ostream& err);
