#pragma once

#include <string>
#include <vector>

// The lines of the main window's activity list, kept bounded: it is emptied
// before a line when it holds more than 32000 and after a line when it then
// holds more than 20000, so it never holds more than 20000.
class ActivityList {
public:
    static constexpr size_t kClearBefore = 32000;
    static constexpr size_t kClearAfter = 20000;

    // Adds a line; the last line is the selected one.
    void Add(const std::string& line) {
        if (lines_.size() > kClearBefore) lines_.clear();
        lines_.push_back(line);
        if (lines_.size() > kClearAfter) lines_.clear();
    }
    void Clear() { lines_.clear(); }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};
