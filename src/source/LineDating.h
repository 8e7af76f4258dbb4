#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/DateTime.h"
#include "base/TextForms.h"
#include "source/CsvLineParsing.h"

// The settings that shape how a data file's lines are split and dated. Parsed
// content is reused only for an equal layout.
struct LineLayout {
    char separator = ',';
    std::size_t headerRows = 0;  // 0 when the files have no header rows
    // Nothing when the setting is not a boolean: every data line then fails.
    std::optional<bool> dateTimeOneColumn = false;
    std::string dateCol = "1";  // as configured: a text that is not a number fails every line
    std::string timeCol = "1";
    // How a numeric date is read; nothing when the setting names no order
    // (every data line then fails, rather than dates being read wrongly).
    std::optional<TextForms::DateOrder> dateOrder = TextForms::DateOrder::MDY;
    bool operator==(const LineLayout&) const = default;
};

// The date of one data line, resolved once per parse.
struct LineDate {
    enum class Kind : std::uint8_t {
        Ok,             // `minute` holds the line's time with the seconds set to zero
        BadDateTime,    // the one date-and-time field is not a date
        BadDateOrTime,  // the date field or the time field is not valid
        RuntimeError,   // a missing field, a column setting that is not a number, a joined text that is no date
    };
    Kind kind = Kind::Ok;
    std::uint8_t errorNumber = 0;  // RuntimeError: 9 subscript out of range, 13 type mismatch
    DateTime minute;
};

// The minutes of a file's lines that have a usable date, whatever else is
// wrong with them: every row a reader could take from the file lies between
// the first and the last.
struct DatedLines {
    bool any = false;
    std::int64_t first = 0;  // the smallest minute (seconds since the date origin)
    std::int64_t last = 0;   // the largest
    // The minutes never go down from line to line.
    bool inTimeOrder = true;
    std::int64_t previous = 0;

    void Take(std::int64_t minute) {
        if (!any) {
            any = true;
            first = last = previous = minute;
            return;
        }
        if (minute < previous) inTimeOrder = false;
        previous = minute;
        if (minute < first) first = minute;
        if (minute > last) last = minute;
    }
    // The lines of the next piece of the same file, as if taken one by one.
    void Take(const DatedLines& next) {
        if (!next.any) return;
        if (!any) {
            *this = next;
            return;
        }
        // In time order, the next piece's first line has its smallest minute.
        if (!next.inTimeOrder || next.first < previous) inTimeOrder = false;
        previous = next.previous;
        if (next.first < first) first = next.first;
        if (next.last > last) last = next.last;
    }
};

// Resolves the date of a data line split into `fields`.
LineDate ResolveLineDate(std::string_view line, std::span<const FieldSpan> fields, const LineLayout& layout);

// Resolves the dates of many lines with one layout. The lines of one minute
// (one line per tag in the narrow format) repeat the same date text, which
// is then converted once.
class LineDater {
public:
    explicit LineDater(const LineLayout& layout);
    LineDate operator()(std::string_view line, std::span<const FieldSpan> fields);

private:
    std::optional<bool> oneColumn_;
    std::optional<long> date_, time_;
    std::optional<TextForms::DateOrder> order_;
    bool hasLast_ = false;
    std::string lastDate_, lastTime_;
    LineDate last_;
};
// The texts the messages about a line's date show: the date field (or the
// date-and-time field), the time field, and the joined date-time text.
std::string_view DateFieldText(std::string_view line, std::span<const FieldSpan> fields, const LineLayout& layout);
std::string_view TimeFieldText(std::string_view line, std::span<const FieldSpan> fields, const LineLayout& layout);
std::string DateTimeText(std::string_view line, std::span<const FieldSpan> fields, const LineLayout& layout);
// What is wrong with the date of a line that has no usable one, naming the
// columns as configured (1-based): "bad time in column 2".
std::string DateFaultText(std::string_view line, std::span<const FieldSpan> fields, const LineLayout& layout,
                          const LineDate& date);
// "the line has 1 field", "the line has 3 fields".
std::string FieldCountText(std::size_t fields);
