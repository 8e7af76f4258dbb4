#pragma once

#include <string>

// The program folder: the executable's folder, unless X27350_HOME names
// another; an explicit folder (the batch front end's --home) wins over both.
std::string ResolveProgramFolder(const std::string& explicitHome);

// The whole argument string of the command line (arguments joined by one blank).
std::string JoinCommandLine(int argc, char** argv);
