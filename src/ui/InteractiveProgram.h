#pragma once

#include <string>

struct ProcessWide;
struct StartupContext;

// The interactive program: start-up with its boxes on screen, then the main
// window until it is closed. SIGTERM and SIGINT (blocked by the caller) end
// it as Exit does, a running import first stopping between two slots.
// `folderProblem`, when not empty, says why the program folder cannot be
// used; it is shown and the program ends with status 1.
// With `reopenFolder` the File menu offers other program folders; when the
// user opens one, the window closes and its path is left there: the caller
// then starts the program anew on it (a fresh configuration, log and
// service views, nothing carried over from this folder).
int StartInteractive(int& argc, char** argv, ProcessWide& pw, const StartupContext& ctx,
                     const std::string& folderProblem, std::string* reopenFolder = nullptr);

// The part of StartInteractive after the QApplication is made: start-up,
// then the main window until it is closed; the exit status.
int RunMainWindow(ProcessWide& pw, const StartupContext& ctx, std::string* reopenFolder = nullptr);
