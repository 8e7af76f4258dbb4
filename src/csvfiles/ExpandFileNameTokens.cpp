#include "csvfiles/ExpandFileNameTokens.h"

#include "base/TextForms.h"

namespace {
std::string Two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// Replaces the first occurrence of the short token, or when it is absent the
// first of the long one, looking in a lower-cased copy of the pattern.
void ReplacePair(std::string& p, const char* shortToken, const std::string& shortValue, const char* longToken,
                 const std::string& longValue) {
    std::string lower = p;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string s(shortToken), l(longToken);
    if (size_t pos = lower.find(s); pos != std::string::npos) {
        p.replace(pos, s.size(), shortValue);
    } else if (size_t lpos = lower.find(l); lpos != std::string::npos) {
        p.replace(lpos, l.size(), longValue);
    }
}
}  // namespace

std::string ExpandFileNameTokens(const std::string& pattern, DateTime d) {
    std::string p = pattern;
    ReplacePair(p, "{m}", std::to_string(d.month()), "{mm}", Two(d.month()));
    ReplacePair(p, "{yyyy}", std::to_string(d.year()), "{yy}", Two(d.year() % 100));
    ReplacePair(p, "{d}", std::to_string(d.day()), "{dd}", Two(d.day()));
    ReplacePair(p, "{h}", std::to_string(d.hour()), "{hh}", Two(d.hour()));
    ReplacePair(p, "{n}", std::to_string(d.minute()), "{nn}", Two(d.minute()));
    return p;
}
