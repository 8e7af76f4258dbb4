// Data files decoded on any bytes: nothing breaks, and what the decoded file
// holds agrees with the same bytes split into lines and fields.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzProcess.h"
#include "base/TextForms.h"
#include "source/DecodedDataFile.h"
#include "source/ParsedDataFile.h"

namespace {

// Compares bit patterns, not values: a NaN matches an identical NaN, while 0.0 and -0.0 differ.
bool SameNumber(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzBytes in{data, size};
    // The first byte picks the layout. Bit 0 selects comma or tab, bits 1–2 give 0 to 3 header
    // rows, bit 3 sets one date-time column, bit 4 sets time column 2, bit 5 sets narrow, bit 6
    // sets tag column 2 and bit 7 sets value column 3. For example, 0x21 gives comma, no header,
    // narrow, tag column 1 and value column 2.
    const std::uint8_t mode = in.Take();
    DecodeSpec spec;
    spec.layout.separator = (mode & 1) ? ',' : '\t';
    spec.layout.headerRows = (mode >> 1) & 3;
    spec.layout.dateTimeOneColumn = (mode & 8) != 0;
    spec.layout.dateCol = "1";
    spec.layout.timeCol = (mode & 16) ? "2" : "1";
    spec.narrow = (mode & 32) != 0;
    spec.tagColumn = 1 + ((mode >> 6) & 1);
    spec.valueColumn = 2 + ((mode >> 7) & 1);
    const std::string content = in.Rest();

    const auto text = ParsedDataFile::Parse(content, spec.layout);
    const auto decoded = DecodedDataFile::Decode(content, spec);
    // Nothing can be compared when the text parse fails. A wide decode must succeed whenever the
    // text parse does.
    if (!text) return 0;
    if (!decoded) {
        if (!spec.narrow) std::abort();  // only dates too far apart stop a narrow decode
        return 0;
    }
    if (decoded->LineCount() != text->LineCount()) std::abort();
    // The minutes an index of the files keeps are the same from either read.
    const DatedLines& a = decoded->Dated();
    const DatedLines& b = text->Dated();
    // The first and last minute and the time-order flag matter only when at least one line is
    // dated.
    if (a.any != b.any || (a.any && (a.first != b.first || a.last != b.last || a.inTimeOrder != b.inTimeOrder))) {
        std::abort();
    }
    for (std::size_t i = 0; i < decoded->HeaderCount(); ++i) {
        if (decoded->HeaderText(i) != text->LineText(i)) std::abort();
    }
    const auto& kept = decoded->KeptLines();
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (kept[k] >= text->LineCount() || decoded->KeptText(k) != text->LineText(kept[k])) std::abort();
    }
    // `k` walks the kept lines alongside the text lines, so the kept lines must be ascending and
    // no earlier than the header rows; the check after the loop proves that every one of them was
    // met.
    std::size_t k = 0;
    for (std::uint32_t line = static_cast<std::uint32_t>(spec.layout.headerRows); line < text->LineCount(); ++line) {
        const bool isKept = k < kept.size() && kept[k] == line;
        if (isKept) ++k;
        const LineDate& date = text->LineAt(line).date;
        const auto fields = text->Fields(line);
        const std::string_view lineText = text->LineText(line);
        // Wide lines that are not kept must be dated, carry the decoded minute, and have at least
        // as many fields as the decoded width.
        if (spec.narrow || isKept) continue;
        if (date.kind != LineDate::Kind::Ok || decoded->Minute(line) != date.minute.seconds()) std::abort();
        if (fields.size() < decoded->Width()) std::abort();
        for (std::size_t c = 0; c < decoded->Width(); ++c) {
            const std::string_view field = FieldText(lineText, fields[c]);
            const auto cell = decoded->CellAt(c, line);
            const auto number = TextForms::ParseNumber(field);
            // A field that parses as a number must decode to exactly that number. Any other field
            // keeps its text and is Blank exactly when it is only spaces.
            if (number) {
                if (cell.kind != DecodedDataFile::Cell::Kind::Number || !SameNumber(cell.number, *number)) std::abort();
            } else {
                if (cell.kind == DecodedDataFile::Cell::Kind::Number || cell.text != field) std::abort();
                if ((cell.kind == DecodedDataFile::Cell::Kind::Blank) != TrimSpaces(field).empty()) std::abort();
            }
        }
    }
    if (k != kept.size()) std::abort();
    if (spec.narrow) {
        // Every numeric line of a tag is in its series, in file order.
        for (std::uint32_t line = static_cast<std::uint32_t>(spec.layout.headerRows); line < text->LineCount();
             ++line) {
            const auto fields = text->Fields(line);
            const std::string_view lineText = text->LineText(line);
            if (text->LineAt(line).date.kind != LineDate::Kind::Ok) continue;
            // The tag index (0 or 1) never exceeds the value index (1 or 2), so this one check
            // also keeps the tag field in range.
            if (fields.size() <= static_cast<std::size_t>(spec.valueColumn - 1)) continue;
            const std::string tag(
                TrimSpaces(FieldText(lineText, fields[static_cast<std::size_t>(spec.tagColumn - 1)])));
            const auto number =
                TextForms::ParseNumber(FieldText(lineText, fields[static_cast<std::size_t>(spec.valueColumn - 1)]));
            if (tag.empty() || !number) continue;
            const auto* series = decoded->Series(tag);
            if (!series) std::abort();
            bool found = false;
            for (const auto& e : series->entries) {
                // Only the first entry for the line is compared: both its value bits and its
                // minute must match.
                if (e.line == line) {
                    found = SameNumber(e.value, *number) &&
                            decoded->MinuteOf(e) == text->LineAt(line).date.minute.seconds();
                    break;
                }
            }
            if (!found) std::abort();
        }
    }
    return 0;
}
