#pragma once

#include <string>

struct ProcessWide;

// The session log and the activity list, as the reader's pieces write to
// them. Messages that cost something to build are built only when Logs says
// they will be written.
class SourceLog {
public:
    explicit SourceLog(ProcessWide& pw) : pw_(pw) {}

    bool Logs(int level) const;
    void Log(const std::string& text, int level) const;
    // A report: to the activity list when the verbosity lets it through, and
    // to the log.
    void Activity(const std::string& text, int level) const;

private:
    ProcessWide& pw_;
};
