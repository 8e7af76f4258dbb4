#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/TextForms.h"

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

// The most characters of a data file's text that one message shows.
inline constexpr std::size_t kExcerptLength = TextForms::kExcerptLength;

// Text taken from a data file as a message shows it. A file can hold a line
// of any length, and the log and the console must not take it whole: past
// kExcerptLength characters the text is cut and "... (N characters)" tells
// its full length. Control characters (a tab aside) show as '?', so that
// garbage cannot steer the terminal that shows the message.
std::string LogExcerpt(std::string_view text);
