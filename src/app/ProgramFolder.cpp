/*
 * Chooses and checks the program folder and parses the command line of the window program.
 * ResolveProgramFolderChoice gathers this process's facts (the --home value, X27350_HOME, the
 * executable's folder, the service folder and the user's data folder) and hands them to
 * ChooseProgramFolder, which applies the order of preference; the chosen folder is then made
 * absolute. HomeRefusal, FolderWriteProblem and GroupMembershipHint put into words why a folder
 * cannot be used, and the hint adds the group-membership remedy. JoinCommandLine builds the
 * session-log copy of the arguments with secret values masked.
 */
#include "app/ProgramFolder.h"

#include "base/TextForms.h"
#include "foundation/ZEPConfiguration.h"
#include "platform/FileSystem.h"
#include "platform/UserAccount.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

std::string JoinCommandLine(int argc, char** argv) {
    std::string line;
    // Starts at 1 to skip the program's own name.
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        // The line goes to the session log: a password set with config
        // KEY=VALUE is masked, however the key is written (any letter case,
        // blanks or other white space around it), even when config refuses it.
        const std::string arg = argv[i];
        const std::size_t eq = arg.find('=');
        // The key is everything before the first '='; an argument without '=' gets an empty key
        // and is never masked.
        std::string_view key = std::string_view(arg).substr(0, eq == std::string::npos ? 0 : eq);
        while (!key.empty() && static_cast<unsigned char>(key.front()) <= ' ') key.remove_prefix(1);
        while (!key.empty() && static_cast<unsigned char>(key.back()) <= ' ') key.remove_suffix(1);
        // "  key =v" is trimmed to "key" and upper-cased to "KEY" for the check. When it matches,
        // the text up to and including '=' is kept as typed and only the value is replaced.
        if (eq != std::string::npos && ZEPConfiguration::IsSecretKey(TextForms::Upper(key))) {
            line += arg.substr(0, eq + 1) + ZEPConfiguration::MaskedValue();
        } else {
            line += arg;
        }
    }
    return line;
}

std::optional<std::string> HomeRefusal(const std::string& home) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A relative path is resolved against the current folder and then normalized, so "a/./b/"
    // compares as ".../a/b/".
    const fs::path folder = fs::absolute(home, ec).lexically_normal();
    // A path that exists but is not a folder is refused; a missing one is allowed.
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec)) {
        return "--home " + home + " is not a folder.";
    }
    fs::path parent = folder.parent_path();
    // Normalizing keeps a trailing '/' as an empty file name: for "/srv/x/", parent_path is
    // "/srv/x", so one more step gives "/srv".
    if (folder.filename().empty()) parent = parent.parent_path();  // "DIR/" names DIR
    if (!parent.empty() && !fs::is_directory(parent, ec)) {
        return "--home " + home + ": the folder " + parent.string() +
               " does not exist; create it first (only the program folder itself is created).";
    }
    return std::nullopt;
}

WindowCommandLine ParseWindowCommandLine(int argc, char** argv) {
    WindowCommandLine line;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--home" || arg.rfind("--home=", 0) == 0) {
            // "--home" is 6 characters, so anything longer is "--home=FOLDER", whose value starts
            // at index 7.
            const bool joined = arg.size() > 6;
            if (!joined && i + 1 >= argc) {
                line.error = "--home needs a folder: x27350 --home FOLDER";
                return line;
            }
            // The separate form takes the next argument as the folder, and the loop skips over it.
            line.home = joined ? arg.substr(7) : std::string(argv[++i]);
            if (line.home.empty()) {
                line.error = "--home needs a folder: x27350 --home FOLDER";
                return line;
            }
            continue;
        }
        // NTSERVICE is matched in any letter case; the other commands only as written.
        const bool known = TextForms::Upper(arg) == "NTSERVICE" || arg == "--help" || arg == "-h" || arg == "--version";
        if (!known) {
            // A leading '-' decides whether the unknown word is reported as an option or as a
            // command.
            line.error = (arg.rfind('-', 0) == 0 ? "Unknown option: " : "Unknown command: ") + arg;
            return line;
        }
        if (!line.command.empty()) {
            line.error = "One command at a time: " + line.command + " and " + arg;
            return line;
        }
        line.command = arg;
    }
    // --help and --version need no folder, so a bad --home does not stop them.
    if (!line.home.empty() && line.command != "--help" && line.command != "-h" && line.command != "--version") {
        if (auto why = HomeRefusal(line.home)) line.error = *why;
    }
    return line;
}

std::string UserDataFolder(const char* xdgDataHome, const char* home) {
    // A relative XDG_DATA_HOME is ignored and the HOME-based folder is used instead.
    if (xdgDataHome && *xdgDataHome == '/') return std::string(xdgDataHome) + "/x27350";
    if (home && *home) return std::string(home) + "/.local/share/x27350";
    return {};
}

bool IsSystemFolder(const std::string& folder) {
    for (const char* top : {"/usr", "/bin", "/sbin"}) {
        const std::size_t n = std::strlen(top);
        // The match must end at a '/' boundary: "/usr/local" is a system folder, "/usrdata" is
        // not.
        if (folder.compare(0, n, top) == 0 && (folder.size() == n || folder[n] == '/')) return true;
    }
    return false;
}

std::string GroupMembershipHint(const std::string& folder) {
    struct stat st {};
    // A hint is given only for a group-writable folder that is not owned by this user and is used
    // by someone other than root.
    if (::stat(folder.c_str(), &st) != 0 || (st.st_mode & S_IWGRP) == 0) return {};
    if (::geteuid() == 0 || ::geteuid() == st.st_uid) return {};
    const std::string group = UserAccount::GroupOf(folder);
    if (group.empty()) return {};
    const UserAccount::Membership membership = UserAccount::MembershipOf(group);
    if (membership.active) return {};
    std::string user = UserAccount::LoginName();
    if (user.empty()) user = std::to_string(::geteuid());
    // Listed in the group but not active in this login: membership was added after the user logged
    // in.
    if (membership.listed) {
        return "the folder " + folder + " is shared with the members of the group " + group + "; " + user +
               " is one, but this login began before " + user + " joined it: log in again";
    }
    return "the folder " + folder + " is shared with the members of the group " + group + ", and " + user +
           " is not one: an administrator adds " + user + " with `sudo adduser " + user + " " + group + "`, then " +
           user + " logs in again";
}

namespace {

// A folder the program made: open to the group, closed to others; under a
// shared (set-group-id) parent it passes the bit on, as the parent did.
void OpenToTheGroup(const std::string& folder) {
    // Mode 02770 adds the set-group-id bit to 0770 (rwx for owner and group, nothing for others).
    struct stat parent {};
    const std::string up = FileSystem::ParentFolder(folder);
    const bool shared = !up.empty() && ::stat(up.c_str(), &parent) == 0 && (parent.st_mode & S_ISGID) != 0;
    ::chmod(folder.c_str(), shared ? 02770 : 0770);
}

std::string WithHint(std::string problem, const std::string& folder) {
    const std::string hint = GroupMembershipHint(folder);
    if (!hint.empty()) problem += " (" + hint + ")";
    return problem;
}

}  // namespace

std::string FolderWriteProblem(const std::string& folder) {
    // The folder comes before its log subfolder, since the log folder can only be made inside it.
    for (const std::string& f : {folder, folder + "/log"}) {
        if (::mkdir(f.c_str(), 0770) == 0) {
            // mkdir's mode is narrowed by the umask; the chmod in OpenToTheGroup sets the intended
            // mode regardless.
            OpenToTheGroup(f);
        } else if (errno != EEXIST) {
            // errno is saved before any later call can change it.
            const int error = errno;
            // The hint is looked up on the parent, since creating the folder inside the parent is
            // what failed.
            return WithHint("cannot create the folder " + f + ": " + std::strerror(error), FileSystem::ParentFolder(f));
        }
        if (auto why = FileSystem::WriteProbeFailure(f)) {
            return WithHint("cannot write into the folder " + f + ": " + *why, f);
        }
    }
    return {};
}

ProgramFolderChoice ChooseProgramFolder(const ProgramFolderFacts& facts) {
    // --home wins over everything, then X27350_HOME, each taken without further checks.
    if (!facts.home.empty()) return {facts.home, {}};
    if (!facts.environment.empty()) return {facts.environment, {}};
    // Root may write into /usr/bin, but the configuration and logs of an
    // installed program must not land among the package's files.
    if (!facts.executableFolder.empty() && facts.executableFolderWritable && !IsSystemFolder(facts.executableFolder)) {
        return {facts.executableFolder, {}};
    }
    if (facts.serviceFolderExists && facts.serviceFolderWritable) return {facts.serviceFolder, {}};
    ProgramFolderChoice choice;
    // Without a user data folder the executable's folder is the last resort, even if it is not
    // writable.
    choice.folder = facts.userDataFolder.empty() ? facts.executableFolder : facts.userDataFolder;
    // The note is written only when the service's folder exists, because only then is there a
    // folder this user was kept out of.
    if (facts.serviceFolderExists) {
        choice.note = "the program folder is " + choice.folder + ", not the service's " + facts.serviceFolder +
                      ", which this user may not write";
    }
    return choice;
}

ProgramFolderChoice ResolveProgramFolderChoice(const std::string& explicitHome) {
    namespace fs = std::filesystem;
    ProgramFolderFacts facts;
    facts.home = explicitHome;
    if (const char* env = std::getenv("X27350_HOME"); env && *env) facts.environment = env;
    // The remaining facts are gathered only when neither --home nor X27350_HOME is set, because
    // either of them would win.
    if (facts.home.empty() && facts.environment.empty()) {
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        // When /proc/self/exe cannot be read, the current folder stands in for the executable's
        // folder.
        facts.executableFolder = ec ? fs::current_path(ec).string() : exe.parent_path().string();
        facts.executableFolderWritable = ::access(facts.executableFolder.c_str(), W_OK) == 0;
        facts.serviceFolderExists = fs::is_directory(facts.serviceFolder, ec);
        facts.serviceFolderWritable =
            facts.serviceFolderExists && ::access(facts.serviceFolder.c_str(), W_OK | X_OK) == 0;
        const char* home = std::getenv("HOME");
        // The password database is asked only when HOME is unset or empty.
        const passwd* user = (home && *home) ? nullptr : ::getpwuid(::getuid());
        facts.userDataFolder = UserDataFolder(std::getenv("XDG_DATA_HOME"), user ? user->pw_dir : home);
    }
    ProgramFolderChoice choice = ChooseProgramFolder(facts);
    if (!choice.note.empty()) {
        const std::string hint = GroupMembershipHint(facts.serviceFolder);
        if (!hint.empty()) choice.note += ": " + hint;
    }
    // Only the user's data folder is created here; --home and the other folders are checked
    // elsewhere.
    if (choice.folder == facts.userDataFolder && !choice.folder.empty()) {
        std::error_code made;
        fs::create_directories(choice.folder, made);
    }
    std::error_code ec;
    fs::path p = fs::absolute(choice.folder, ec);
    std::string out = (ec ? fs::path(choice.folder) : p).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    choice.folder = out;
    return choice;
}
