/*
 * Finds the collectors installed below a root folder and pairs each one with the systemd unit that
 * serves it. Installed first normalises the root and checks the root itself. It then checks each
 * subfolder in name order, using HoldsCollector to test the folder and UnitOf to name its unit.
 */
#include "foundation/CollectorFolders.h"

#include <algorithm>
#include <filesystem>

#include "foundation/ProgramIdentity.h"
#include "platform/FileSystem.h"

namespace CollectorFolders {

namespace {
// Either marker alone is enough: a configuration file named after the executable plus ".xml", or a
// "log" subfolder.
bool HoldsCollector(const std::string& folder) {
    return FileSystem::IsFile(FileSystem::Join(folder, std::string(ProgramIdentity::ExecutableName) + ".xml")) ||
           FileSystem::IsFolder(FileSystem::Join(folder, "log"));
}

// The characters a unit instance may hold; a name with any other character makes UnitOf give "".
bool UnitCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ':' || c == '_' ||
           c == '.' || c == '-' || c == '\\';
}
}  // namespace

std::string Normalised(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // When fs::absolute fails, ec is set and the folder as given is normalised instead, so a
    // relative path stays relative and nothing throws.
    const fs::path absolute = fs::absolute(folder, ec);
    std::string out = (ec ? fs::path(folder) : absolute).lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string UnitOf(const std::string& name) {
    std::string service = ProgramIdentity::ExecutableName;
    if (name.empty()) return service;
    // systemd's longest unit name is 255 characters, ".service" included.
    if (service.size() + 1 + name.size() + 8 > 255) return {};
    if (!std::all_of(name.begin(), name.end(), UnitCharacter)) return {};
    return service + "@" + name;
}

std::vector<Collector> Installed(const std::string& root) {
    std::vector<Collector> found;
    const std::string top = Normalised(root);
    if (!FileSystem::IsFolder(top)) return found;
    // Both sides are normalised, so the package folder counts even when this user cannot see its
    // contents.
    if (HoldsCollector(top) || top == Normalised(PackageRoot)) found.push_back({top, UnitOf("")});
    std::vector<std::string> names = FileSystem::ListFolders(top);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string folder = FileSystem::Join(top, name);
        if (HoldsCollector(folder)) found.push_back({folder, UnitOf(name)});
    }
    return found;
}

}  // namespace CollectorFolders
