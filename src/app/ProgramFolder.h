#pragma once

#include <optional>
#include <string>

// The installed service's program folder (the package's x27350.service).
inline constexpr const char* kServiceFolder = "/var/lib/x27350";
// The group whose members share the service's folder with it.
inline constexpr const char* kServiceGroup = "x27350";

// What the choice of the program folder looks at.
struct ProgramFolderFacts {
    std::string home;             // --home
    std::string environment;      // X27350_HOME
    std::string executableFolder;
    bool executableFolderWritable = false;
    std::string serviceFolder = kServiceFolder;
    bool serviceFolderExists = false;
    bool serviceFolderWritable = false;
    std::string userDataFolder;   // UserDataFolder(...), may be empty
};

struct ProgramFolderChoice {
    std::string folder;
    // Set when the service's folder exists but this user may not write it,
    // and another folder was taken instead: what to do to work on the
    // service's configuration.
    std::string note;
};

// The program folder, the same for the window and the batch front end:
// --home, then X27350_HOME, then the executable's folder when it is
// writable and not a system folder (a copy unpacked somewhere), then the
// installed service's folder when it exists and this user may write it (a
// member of its group), then the user's data folder.
ProgramFolderChoice ChooseProgramFolder(const ProgramFolderFacts& facts);

// ChooseProgramFolder on this process's facts; the user's data folder is
// created when it is taken. The folder is absolute, without a trailing '/'.
ProgramFolderChoice ResolveProgramFolderChoice(const std::string& explicitHome);
inline std::string ResolveProgramFolder(const std::string& explicitHome) {
    return ResolveProgramFolderChoice(explicitHome).folder;
}

// A folder under /usr, /bin or /sbin: the packaged programs' folders, never a
// program folder, not even for root who could write there.
bool IsSystemFolder(const std::string& folder);

// "$XDG_DATA_HOME/x27350" when that variable holds an absolute path,
// otherwise "$HOME/.local/share/x27350"; empty when neither is known.
std::string UserDataFolder(const char* xdgDataHome, const char* home);

// Why the program cannot write into `folder` and its log folder (which
// folder, and the system's reason); empty when it can. A missing folder is
// created first, its parent is not; created folders are open to the group
// (and keep the set-group-id bit a shared parent passes on), never to others.
// A folder refused because it belongs to a group this user is not in names
// the group and the command that adds the user to it.
std::string FolderWriteProblem(const std::string& folder);

// Why --home cannot be the program folder; nothing when it can. A missing
// folder is created at start-up, but only under a parent that exists: a
// mistyped path should not grow a tree of folders.
// What to do when `folder` refuses this user because it belongs to a group
// they are not a member of: the group and the command that adds them
// ("... sudo adduser op x27350, then log in again"); empty otherwise.
std::string GroupMembershipHint(const std::string& folder);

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
