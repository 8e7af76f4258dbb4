#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/DateTime.h"
#include "platform/DataFolder.h"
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

// Resolves the date of a data line split into `fields`.
LineDate ResolveLineDate(std::string_view line, std::span<const FieldSpan> fields, const LineLayout& layout);
// The texts the messages about a line's date show: the date field (or the
// date-and-time field), the time field, and the joined date-time text.
std::string_view DateFieldText(std::string_view line, std::span<const FieldSpan> fields, const LineLayout& layout);
std::string_view TimeFieldText(std::string_view line, std::span<const FieldSpan> fields, const LineLayout& layout);
std::string DateTimeText(std::string_view line, std::span<const FieldSpan> fields, const LineLayout& layout);
const char* RuntimeErrorDescription(int number);

// One data file split into lines and fields, with every data line dated.
// Header lines (the first `headerRows`) are kept as text and not dated.
class ParsedDataFile {
public:
    struct Line {
        std::uint64_t start = 0;
        std::uint32_t length = 0;
        std::uint32_t firstField = 0;
        std::uint32_t fieldCount = 0;
        LineDate date;
    };

    // Splits the content (a UTF-8 byte-order mark at the start is skipped;
    // lines end in LF or CR LF). Null when a line is too long to index.
    static std::shared_ptr<ParsedDataFile> Parse(std::string content, const LineLayout& layout,
                                                 DataFolder::FileStamp stamp = {});

    const LineLayout& Layout() const { return layout_; }
    const DataFolder::FileStamp& Stamp() const { return stamp_; }
    std::size_t LineCount() const { return lines_.size(); }
    std::string_view LineText(std::size_t i) const {
        return std::string_view(text_).substr(lines_[i].start, lines_[i].length);
    }
    std::span<const FieldSpan> Fields(std::size_t i) const {
        return std::span<const FieldSpan>(fields_).subspan(lines_[i].firstField, lines_[i].fieldCount);
    }
    const Line& LineAt(std::size_t i) const { return lines_[i]; }
    std::size_t MemoryBytes() const;

    // Narrow-format view of the data lines for one tag column and value
    // column: which lines can matter to which tag. Built on first use.
    struct NarrowIndex {
        // Lines with a non-blank tag and a numeric value, per tag, as
        // (minute, line) in ascending order.
        std::unordered_map<std::string, std::vector<std::pair<std::int64_t, std::uint32_t>>> linesByTag;
        std::vector<std::uint32_t> faultyLines;  // lines every reader reports, file order
    };
    const NarrowIndex& Narrow(long tagColumn, long valueColumn) const;

    // Wide-format view of the data lines for one value column and filter
    // column. Built on first use.
    struct WideIndex {
        // Lines with a non-blank value and every needed field, by minute
        // (ties in file order), with the smallest line number at or after
        // each position, so that the first line past a time is one lookup.
        std::vector<std::pair<std::int64_t, std::uint32_t>> byMinute;
        std::vector<std::uint32_t> firstLineFrom;
        std::vector<std::uint32_t> faultyLines;  // lines every reader reports, file order
    };
    const WideIndex& Wide(long sourceColumn, long filterColumn) const;

private:
    ParsedDataFile() = default;

    std::string text_;
    std::vector<Line> lines_;
    std::vector<FieldSpan> fields_;
    LineLayout layout_;
    DataFolder::FileStamp stamp_;
    mutable std::map<std::pair<long, long>, NarrowIndex> narrow_;
    mutable std::map<std::pair<long, long>, WideIndex> wide_;
};

// Parsed data files of one import, keyed by path and checked against the
// file's size and modification time on every use, so that each file is read
// and parsed once while it stays unchanged. One instance may serve every
// source object of an import; parsed content is dropped, least recently used
// first, when the cache grows past its byte budget.
class ParsedFileCache {
public:
    static constexpr std::size_t kDefaultByteBudget = std::size_t(2) << 30;

    explicit ParsedFileCache(std::size_t byteBudget = kDefaultByteBudget) : budget_(byteBudget) {}

    struct Lookup {
        DataFolder::ReadStatus status = DataFolder::ReadStatus::Failed;
        std::shared_ptr<const ParsedDataFile> file;  // set when status is Ok
        std::string error;
    };
    Lookup Get(const std::string& path, const LineLayout& layout);

    void Clear();
    std::size_t FileCount() const { return entries_.size(); }
    std::size_t ByteCount() const { return bytes_; }
    // Files read and parsed since creation (hits do not count).
    std::uint64_t ParseCount() const { return parses_; }

private:
    struct Entry {
        std::shared_ptr<const ParsedDataFile> file;
        std::size_t bytes = 0;
        std::uint64_t lastUse = 0;
    };
    void Drop(const std::string& path);
    void Evict(const std::string& keep);

    std::unordered_map<std::string, Entry> entries_;
    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::uint64_t clock_ = 0;
    std::uint64_t parses_ = 0;
};
