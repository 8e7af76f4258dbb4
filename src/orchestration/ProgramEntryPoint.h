#pragma once

#include <string>

struct ProcessWide;

// What start-up needs to know about the process it runs in.
struct StartupContext {
    std::string programFolder;  // without trailing separator
    std::string exeName;        // "x27350"
    std::string commandLine;    // the whole argument string
    // Why the program folder is not the installed service's, when that one
    // exists but is closed to this user; logged after the folder's line.
    std::string folderNote;
};

// The start-up sequence up to the hand-over to a window or scheduler: run
// mode, session log and header, key definitions, configuration read (a
// default file is created when none exists), verbosity and retention repair,
// environment lines, configuration dump, process-wide CSV and cloud values.
// False when the configuration cannot be read (after its message box); the
// caller then ends the process.
bool RunStartup(ProcessWide& pw, const StartupContext& ctx);

// The program's version as the session log header shows it:
// "<project title> version <major>.<minor>.<revision> (Build <build>)".
std::string VersionLine();
// The build numbers as the log header and the About window show them.
std::string BuildNumbersText();

// Whole-line comparison of the command line with "NTSERVICE", upper-cased.
bool IsServiceCommandLine(const std::string& commandLine);

// The verbosity and retention repairs: numeric texts rounded halves to even
// and clamped; non-numeric texts give the fallback.
int RepairVerbosity(const std::string& text);
int RepairKeepLogsFor(const std::string& text);

// Copies the CSV and cloud settings from the configuration into `pw`.
void ApplyCsvSettings(ProcessWide& pw);
