/*
 * Decodes UTF-16 content in place. Surrogate pairs are joined, and each unit it cannot take
 * becomes one U+FFFD. When anything was replaced, it walks the decoded lines to name the line
 * holding the first replacement.
 */
#include "source/DataFileText.h"

#include <cstdint>
#include <string_view>

#include "base/TextForms.h"
#include "source/DataFileLines.h"
#include "source/SourceLog.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

std::string DecodeDataFileText(std::string& content) {
    if (!HasUtf16Mark(content)) return std::string();
    // The mark decides the byte order: FF FE is little-endian, so the low byte of each unit comes
    // first.
    const bool little = content[0] == '\xFF';

    const std::string_view in(content);
    std::string out;
    out.reserve(in.size() + in.size() / 2);
    auto unit = [&](std::size_t at) -> std::uint32_t {
        const auto lo = static_cast<unsigned char>(in[at + (little ? 0 : 1)]);
        const auto hi = static_cast<unsigned char>(in[at + (little ? 1 : 0)]);
        return static_cast<std::uint32_t>(hi) << 8 | lo;
    };
    std::uint64_t badBytes = 0;
    std::size_t firstBadAt = std::string::npos;  // in `out`
    auto bad = [&](std::uint64_t bytes) {
        // firstBadAt is an offset in the decoded output, so the line search below runs on the
        // decoded text.
        if (badBytes == 0) firstBadAt = out.size();
        badBytes += bytes;
        TextForms::AppendUtf8(out, kReplacement);
    };
    // Decoding starts past the two mark bytes, which are not copied.
    std::size_t i = 2;
    for (; i + 1 < in.size(); i += 2) {
        const std::uint32_t u = unit(i);
        // A high surrogate is joined only with a directly following low surrogate. Otherwise it
        // alone becomes U+FFFD and the next unit is decoded on its own. For example, D83D DE00
        // gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 3 < in.size()) {
                const std::uint32_t next = unit(i + 2);
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    TextForms::AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
                    i += 2;
                    continue;
                }
            }
            bad(2);
        } else if ((u >= 0xDC00 && u <= 0xDFFF) || u == 0) {
            bad(2);
        } else {
            TextForms::AppendUtf8(out, u);
        }
    }
    if (i < in.size()) bad(1);  // an odd last byte
    content = std::move(out);
    if (badBytes == 0) return std::string();

    // Where the first of them is, for a person to find it.
    const std::string_view text(content);
    std::size_t lineNumber = 0;
    std::string_view badLine;
    ForEachTextLine(text, 0, [&](const TextLine& l) {
        ++lineNumber;
        // The first line whose next start lies past firstBadAt holds the replacement; lineNumber
        // counts from 1.
        if (firstBadAt < l.next) {
            badLine = l.text;
            return false;
        }
        return true;
    });
    return std::to_string(badBytes) +
           " byte(s) of its UTF-16 text cannot be decoded (shown as U+FFFD), the first on line " +
           std::to_string(lineNumber) + ": " + LogExcerpt(badLine);
}
