#pragma once

#include <string>

struct ProcessWide;
struct StartupContext;

// The interactive program: start-up with its boxes on screen, then the main
// window until it is closed. SIGTERM and SIGINT (blocked by the caller) end
// it as Exit does, a running import first stopping between two slots.
// `folderProblem`, when not empty, says why the program folder cannot be
// used; it is shown and the program ends with status 1.
int StartInteractive(int& argc, char** argv, ProcessWide& pw, const StartupContext& ctx,
                     const std::string& folderProblem);
