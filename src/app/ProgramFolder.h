#pragma once

#include <optional>
#include <string>

// The program folder: an explicit folder (the batch front end's --home)
// wins, then X27350_HOME, then the executable's folder. When that one is not
// writable (an installed program under /opt or /usr) or is a system folder,
// the user's data folder (UserDataFolder) is taken and created, so that the
// configuration and the logs have somewhere to go.
std::string ResolveProgramFolder(const std::string& explicitHome);

// A folder under /usr, /bin or /sbin: the packaged programs' folders, never a
// program folder, not even for root who could write there.
bool IsSystemFolder(const std::string& folder);

// "$XDG_DATA_HOME/x27350" when that variable holds an absolute path,
// otherwise "$HOME/.local/share/x27350"; empty when neither is known.
std::string UserDataFolder(const char* xdgDataHome, const char* home);

// Why the program cannot write into `folder` and its log folder (which
// folder, and the system's reason); empty when it can. A missing folder is
// created first, its parent is not.
std::string FolderWriteProblem(const std::string& folder);

// Why --home cannot be the program folder; nothing when it can. A missing
// folder is created at start-up, but only under a parent that exists: a
// mistyped path should not grow a tree of folders.
std::optional<std::string> HomeRefusal(const std::string& home);

// The command line of the window's program, x27350: the command (NTSERVICE,
// --help, --version or none) and the program folder --home names. `error`
// says what is wrong with the line; the program then exits with status 2.
struct WindowCommandLine {
    std::string command;
    std::string home;
    std::string error;
};
WindowCommandLine ParseWindowCommandLine(int argc, char** argv);

// The whole argument string of the command line (arguments joined by one
// blank), for the session log: the value of a password key in a KEY=VALUE
// argument is masked.
std::string JoinCommandLine(int argc, char** argv);
