#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

// The one way the source splits a data file's text into lines, for the
// readers and for the column picker's preview alike: a UTF-8 byte-order mark
// at the start is skipped, lines end in LF or CR LF (neither is part of the
// line) and the last line may have no end.

// Where the first line starts: after the byte-order mark, if there is one.
inline std::size_t FirstLineStart(std::string_view text) { return text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0; }

// One line of the text.
struct TextLine {
    std::string_view text;  // without its end
    std::size_t start = 0;  // where it starts in the text
    std::size_t next = 0;   // where the next line starts (the text's size after the last line)
    bool ended = false;     // ended by LF: false only for a last line without an end
};

// Calls f(line) for every line from `pos` (the start of a line) on, while f
// returns true. False when f stopped the walk, or at a line too long to index
// (4 GiB or more), which f is not given.
template <typename F>
bool ForEachTextLine(std::string_view text, std::size_t pos, F&& f) {
    while (pos < text.size()) {
        const void* nl = std::memchr(text.data() + pos, '\n', text.size() - pos);
        std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) : text.size();
        const std::size_t next = nl ? end + 1 : text.size();
        if (end > pos && text[end - 1] == '\r') --end;
        if (end - pos > std::numeric_limits<std::uint32_t>::max()) return false;
        if (!f(TextLine{text.substr(pos, end - pos), pos, next, nl != nullptr})) return false;
        pos = next;
    }
    return true;
}
