#include "source/SourceLog.h"

#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"

bool SourceLog::Logs(int level) const { return pw_.gLog.Verbosity() >= level; }

void SourceLog::Log(const std::string& text, int level) const { pw_.gLog.WriteLog(text, level); }

void SourceLog::Activity(const std::string& text, int level) const { LogActivity(pw_, text, level); }

std::string LogExcerpt(std::string_view text) {
    std::size_t shown = text.size();
    if (shown > kExcerptLength) {
        shown = kExcerptLength;
        // Not in the middle of a UTF-8 sequence.
        for (int back = 0; back < 3 && shown > 0 && (static_cast<unsigned char>(text[shown]) & 0xC0) == 0x80; ++back) {
            --shown;
        }
    }
    std::string out(text.substr(0, shown));
    for (char& c : out) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7F) c = '?';
    }
    if (shown < text.size()) out += "... (" + std::to_string(text.size()) + " characters)";
    return out;
}
