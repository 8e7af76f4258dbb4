#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/DateTime.h"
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
    bool hasLast_ = false;
    std::string lastDate_, lastTime_;
    LineDate last_;
};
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

private:
    ParsedDataFile() = default;

    std::string text_;
    std::vector<Line> lines_;
    std::vector<FieldSpan> fields_;
    LineLayout layout_;
    DataFolder::FileStamp stamp_;
};

class DecodedDataFile;
struct DecodeSpec;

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

    // The file decoded (DecodedDataFile), kept apart from the split text
    // that Get gives. Status Ok with no file when the content cannot be
    // decoded: the caller then reads the text.
    struct DecodedLookup {
        DataFolder::ReadStatus status = DataFolder::ReadStatus::Failed;
        std::shared_ptr<const DecodedDataFile> file;
        std::string error;
    };
    DecodedLookup GetDecoded(const std::string& path, const DecodeSpec& spec);

    void Clear();
    std::size_t FileCount() const { return entries_.size(); }
    std::size_t ByteCount() const { return bytes_; }
    // Files read and parsed since creation (hits do not count).
    std::uint64_t ParseCount() const { return parses_; }

private:
    struct Entry {
        std::shared_ptr<const ParsedDataFile> file;
        std::shared_ptr<const DecodedDataFile> decoded;
        std::size_t bytes = 0;
        std::uint64_t lastUse = 0;
    };
    void Drop(const std::string& path);
    void Evict(const std::string& keep);
    void Insert(const std::string& key, Entry e);

    std::unordered_map<std::string, Entry> entries_;
    std::size_t budget_;
    std::size_t bytes_ = 0;
    std::uint64_t clock_ = 0;
    std::uint64_t parses_ = 0;
};
