#pragma once

#include <string>
#include <vector>

// The collectors installed on this machine: the package's program folder
// serves the service x27350, and each subfolder NAME of it that holds a
// collector serves x27350@NAME (the template unit points X27350_HOME there).
namespace CollectorFolders {

constexpr const char* PackageRoot = "/var/lib/x27350";

struct Collector {
    std::string folder;  // the program folder, without trailing separator
    std::string unit;    // its service: "x27350", "x27350@NAME"; "" when NAME cannot be a unit's instance
    bool operator==(const Collector&) const = default;
};

// The collectors under `root`, the root first, then by name. The root
// counts when it holds a configuration (x27350.xml) or a log folder, or
// when it is the package's folder (which the package makes, even when this
// user may not look into it); a subfolder NAME counts when it holds either.
// A folder that cannot be looked into is left out; none of them is an error.
std::vector<Collector> Installed(const std::string& root = PackageRoot);

// The unit that serves the collector folder NAME under the package's
// folder: "x27350@NAME", or "x27350" for "". A unit's instance is taken as
// the folder name as it is, so a NAME with a character a unit name cannot
// hold (outside letters, digits and ":_.-\") has no unit: "".
std::string UnitOf(const std::string& name);

// The folder as the collectors list names it: absolute, without "." and
// ".." parts and without trailing separator, for comparing folders.
std::string Normalised(const std::string& folder);

}  // namespace CollectorFolders
