#pragma once

#include <string>

// The program folder: the executable's folder, unless X27350_HOME names
// another; an explicit folder (the batch front end's --home) wins over both.
std::string ResolveProgramFolder(const std::string& explicitHome);

// The whole argument string of the command line (arguments joined by one
// blank), for the session log: the value of a password key in a KEY=VALUE
// argument is masked.
std::string JoinCommandLine(int argc, char** argv);
