/*
 * Keeps, per path, the stamp last seen and the lines already reported. A new stamp clears that
 * file's lines.
 */
#include "source/BrokenLineReports.h"

bool BrokenLineReports::FirstTime(const std::string& path, const DataFolder::FileStamp& stamp, std::uint64_t line) {
    auto it = files_.find(path);
    if (it == files_.end()) {
        it = files_.emplace(path, FileLines{stamp, {}}).first;
    } else if (!(it->second.stamp == stamp)) {
        it->second.stamp = stamp;
        it->second.lines.clear();
    }
    return it->second.lines.insert(line).second;
}
