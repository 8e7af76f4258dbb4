#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "foundation/ProcessWide.h"

// Activity lines on standard error while a command runs, so that standard
// output holds the command's result alone; the lines shown are kept for the
// command to look at.
class ErrActivity : public IActivitySink {
public:
    explicit ErrActivity(std::ostream& err) : err_(err) {}
    void AddActivity(const std::string& text, int) override {
        err_ << text << "\n";
        shown_.push_back(text);
    }
    bool Shown(const std::string& text) const {
        for (const auto& s : shown_)
            if (s == text) return true;
        return false;
    }

private:
    std::ostream& err_;
    std::vector<std::string> shown_;
};

// A CSV field: quoted when it holds a separator, a quote or a line break.
inline std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}
