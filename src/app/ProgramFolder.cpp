#include "app/ProgramFolder.h"

#include "base/TextForms.h"
#include "foundation/ZEPConfiguration.h"
#include "platform/FileSystem.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

std::string JoinCommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        // The line goes to the session log: a password set with config KEY=VALUE is masked.
        const std::string arg = argv[i];
        const std::size_t eq = arg.find('=');
        if (eq != std::string::npos && ZEPConfiguration::IsSecretKey(TextForms::Upper(arg.substr(0, eq)))) {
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
    const fs::path folder = fs::absolute(home, ec).lexically_normal();
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec)) {
        return "--home " + home + " is not a folder.";
    }
    fs::path parent = folder.parent_path();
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
            const bool joined = arg.size() > 6;
            if (!joined && i + 1 >= argc) {
                line.error = "--home needs a folder: x27350 --home FOLDER";
                return line;
            }
            line.home = joined ? arg.substr(7) : std::string(argv[++i]);
            if (line.home.empty()) {
                line.error = "--home needs a folder: x27350 --home FOLDER";
                return line;
            }
            continue;
        }
        const bool known = TextForms::Upper(arg) == "NTSERVICE" || arg == "--help" || arg == "-h" || arg == "--version";
        if (!known) {
            line.error = (arg.rfind('-', 0) == 0 ? "Unknown option: " : "Unknown command: ") + arg;
            return line;
        }
        if (!line.command.empty()) {
            line.error = "One command at a time: " + line.command + " and " + arg;
            return line;
        }
        line.command = arg;
    }
    if (!line.home.empty() && line.command != "--help" && line.command != "-h" && line.command != "--version") {
        if (auto why = HomeRefusal(line.home)) line.error = *why;
    }
    return line;
}

std::string UserDataFolder(const char* xdgDataHome, const char* home) {
    if (xdgDataHome && *xdgDataHome == '/') return std::string(xdgDataHome) + "/x27350";
    if (home && *home) return std::string(home) + "/.local/share/x27350";
    return {};
}

bool IsSystemFolder(const std::string& folder) {
    for (const char* top : {"/usr", "/bin", "/sbin"}) {
        const std::size_t n = std::strlen(top);
        if (folder.compare(0, n, top) == 0 && (folder.size() == n || folder[n] == '/')) return true;
    }
    return false;
}

std::string FolderWriteProblem(const std::string& folder) {
    for (const std::string& f : {folder, folder + "/log"}) {
        if (::mkdir(f.c_str(), 0755) != 0 && errno != EEXIST) {
            return "cannot create the folder " + f + ": " + std::strerror(errno);
        }
        if (auto why = FileSystem::WriteProbeFailure(f)) return "cannot write into the folder " + f + ": " + *why;
    }
    return {};
}

std::string ResolveProgramFolder(const std::string& explicitHome) {
    namespace fs = std::filesystem;
    std::string folder = explicitHome;
    if (folder.empty()) {
        if (const char* env = std::getenv("X27350_HOME"); env && *env) folder = env;
    }
    if (folder.empty()) {
        std::error_code ec;
        const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        folder = ec ? fs::current_path().string() : exe.parent_path().string();
        // Root may write into /usr/bin, but the configuration and logs of an
        // installed program must not land among the package's files.
        if (IsSystemFolder(folder) || ::access(folder.c_str(), W_OK) != 0) {
            const char* home = std::getenv("HOME");
            const passwd* user = (home && *home) ? nullptr : ::getpwuid(::getuid());
            const std::string data = UserDataFolder(std::getenv("XDG_DATA_HOME"), user ? user->pw_dir : home);
            std::error_code made;
            if (!data.empty() && (fs::create_directories(data, made) || fs::is_directory(data, made))) folder = data;
        }
    }
    std::error_code ec;
    fs::path p = fs::absolute(folder, ec);
    std::string out = (ec ? fs::path(folder) : p).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}
