#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Splitting of data-file lines into fields. Every field is a contiguous piece
// of its line (the splitter never unescapes), so fields are kept as offsets
// into the line and only turned into text when a reader needs one.

struct FieldSpan {
    std::uint32_t offset = 0;  // from the start of the line
    std::uint32_t length = 0;
};

// The separator character selected by a configured delimiter: the comma for
// exactly ",", the TAB character for anything else.
char SeparatorChar(std::string_view strSeparator);

// Appends the fields of `line` to `out` and returns how many were appended
// (always at least one). Lines longer than 4 GiB are not supported.
std::size_t SplitCsvFields(std::string_view line, char separator, std::vector<FieldSpan>& out);
// The same split by the splitter's states, character by character, for
// any line; SplitCsvFields takes a shorter way through lines without quotes.
std::size_t SplitCsvFieldsByState(std::string_view line, char separator, std::vector<FieldSpan>& out);

inline std::string_view FieldText(std::string_view line, FieldSpan f) { return line.substr(f.offset, f.length); }

// 0-based index of the first of `fields` of `header` that reads `name`,
// letter case aside; -1 when none does.
long FieldNamed(std::string_view header, std::span<const FieldSpan> fields, std::string_view name);

// The line splitter: fields of `expression` into `asValues` (indexed from 0,
// exactly as many entries as the result).
int ParseCSV01(std::string_view expression, std::vector<std::string>& asValues, std::string_view strSeparator);

// Blanks (U+0020 only) removed at both ends, as the data-line checks do.
std::string_view TrimSpaces(std::string_view text);
