#include "app/ProgramFolder.h"

#include "base/TextForms.h"
#include "foundation/ZEPConfiguration.h"

#include <cstdlib>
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
    }
    std::error_code ec;
    fs::path p = fs::absolute(folder, ec);
    std::string out = (ec ? fs::path(folder) : p).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}
