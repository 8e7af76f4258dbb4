#pragma once

#include <string>
#include <string_view>

// A data file's bytes as the text its lines are split from. A file without a
// UTF-16 byte-order mark is taken as it is (UTF-8, ASCII or an 8-bit code
// page) and not touched. A file that starts with a UTF-16 mark, little or big
// endian (what Windows tools write as "Unicode" text), is decoded into UTF-8
// without the mark. What is no UTF-16 text there (a lone surrogate, a NUL
// character, an odd last byte) becomes U+FFFD: the text then holds no NUL or
// other byte that the decoding made up.
//
// The answer is empty when the content was taken whole; otherwise it tells
// what could not be decoded, ready to follow the file's name in a report:
// "N byte(s) of its UTF-16 text cannot be decoded (shown as U+FFFD), the
// first on line L: EXCERPT", the line cut and cleaned as every excerpt of a
// data file's text is.
std::string DecodeDataFileText(std::string& content);

// Whether the content starts with a UTF-16 byte-order mark (and so is decoded).
inline bool HasUtf16Mark(std::string_view content) {
    return content.size() >= 2 &&
           ((content[0] == '\xFF' && content[1] == '\xFE') || (content[0] == '\xFE' && content[1] == '\xFF'));
}
