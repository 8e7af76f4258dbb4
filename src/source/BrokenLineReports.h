#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/DataFolder.h"

// The broken data lines reported so far, so that each is reported once: every
// variable and every slot of an import reads the same files again, and a
// report per read repeated one bad line dozens of times. A file that changed
// (new size or time) is another content: its lines are reported afresh.
class BrokenLineReports {
public:
    // The "line" of a report about the file as a whole (one that cannot be read).
    static constexpr std::uint64_t kWholeFile = ~std::uint64_t{0};
    // The "line" of a report about bytes of the file that are no text.
    static constexpr std::uint64_t kUndecodable = kWholeFile - 1;

    // True the first time line `line` (0-based, counted from the file's first
    // line) of the file at `path` with content `stamp` is asked about.
    bool FirstTime(const std::string& path, const DataFolder::FileStamp& stamp, std::uint64_t line);
    // Everything forgotten: the next import reports again.
    void Clear() noexcept { files_.clear(); }

private:
    struct FileLines {
        DataFolder::FileStamp stamp;
        std::unordered_set<std::uint64_t> lines;
    };
    std::unordered_map<std::string, FileLines> files_;
};
