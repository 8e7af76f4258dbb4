#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/DateTime.h"
#include "platform/DataFolder.h"
#include "source/CsvLineParsing.h"
#include "source/DecodedDataFile.h"
#include "source/LineDating.h"

class BrokenLineReports;
class ParsedDataFile;
class SourceDataArray;
class SourceLog;

// One data line as the readers see it: its text, its fields and date, and the
// layout they were made with.
struct LineView {
    std::string_view text;
    std::span<const FieldSpan> fields;
    const LineDate& date;
    const LineLayout& layout;
};

// What makes a data line unusable, as far as the reader knows it. The text
// of the report is made only when the line is reported.
struct LineFault {
    enum class Kind : std::uint8_t {
        None,
        Date,          // the line's date (LineView::date says how)
        MissingField,  // no field `column` for `role`
        NotNumber,     // the value in field `column` is not a number
    };
    Kind kind = Kind::None;
    long column = 0;
    const char* role = "";
    explicit operator bool() const { return kind != Kind::None; }
};

// What was wrong with a line, for its report ("bad time in column 2").
std::string LineFaultText(const LineView& line, const LineFault& fault);

// The window a build of the data array reads for.
struct ReadWindow {
    DateTime start;
    DateTime end;
    // A value request's own build: the array serves no later window, so the
    // narrow reader leaves out the lines past the window's end.
    bool windowOnly = false;
};

// The variable's tags in a narrow decoded file, looked up once per walk.
struct DecodedTags {
    bool known = false;
    const DecodedDataFile::TagSeries* source = nullptr;
    const DecodedDataFile::TagSeries* filter = nullptr;
};

// A data file as the reports name it, and its path, which tells it from a
// file of the same name in another folder.
struct DataFileName {
    const std::string& name;
    const std::string& path;
};

// Turns the data lines of one format into rows of the data array: from the
// text line by line, where every line can leave a trace in the log, or from a
// decoded file, visiting only the lines that can matter, with the same rows
// and the same reports.
//
// A broken line is reported in two messages: first the line parser's own,
// which starts with the words that name the fault ("Bad date/time from
// input:" + field, "Bad date from input: " + date + " and/or time: " + time,
// "Bad data from input, not numeric: " + field; a line the parser cannot take
// apart goes to the session log as "ERROR: in BuildDataArrayWide(N) WHAT"),
// then "Error in data from NAME on line: TEXT (line N: WHAT)", N counted from
// 1 at the file's first line, texts from the file cut to a length the log can
// take. Scripts look for these words at the start of the lines. With
// `reports` (else every time), a line is reported once while its file stays
// unchanged.
class DataLineReader {
public:
    enum class Format { Wide, Narrow };
    DataLineReader(const SourceLog& log, SourceDataArray& array, const ReadWindow& window, BrokenLineReports* reports,
                   Format format)
        : log_(log), array_(array), window_(window), reports_(reports), format_(format) {}
    virtual ~DataLineReader() = default;
    DataLineReader(const DataLineReader&) = delete;
    DataLineReader& operator=(const DataLineReader&) = delete;

    // One data line into the array; what makes it unusable, if anything.
    // `stop` is true when the line ends the file.
    virtual LineFault ApplyLine(const LineView& line, long firstColumn, long secondColumn, bool& stop) = 0;
    // Whether the decoded file holds what a read with these columns needs; a
    // column it does not hold for every line is read from the text.
    virtual bool DecodedServes(const DecodedDataFile& f, long firstColumn, long secondColumn) const = 0;
    // Whether a decoded file has no line of the variable that the window
    // could use (what ReadDecoded finds out first).
    virtual bool WindowMisses(const DecodedDataFile& f, const DecodedTags& tags) const = 0;
    // Whether a file whose dated lines all lie between minutes `first` and
    // `last` (seconds, DatedLines) holds no line that this read would store:
    // the file can be left unread.
    virtual bool MinutesMiss(std::int64_t first, std::int64_t last) const = 0;
    virtual void ReadDecoded(const DecodedDataFile& f, DecodedTags& tags, const DataFileName& file, long firstColumn,
                             long secondColumn) = 0;

    // Every data line of a split file; broken lines are reported.
    void ReadFileLines(const ParsedDataFile& file, const DataFileName& name, long firstColumn, long secondColumn);
    // A line of text, split and dated with `layout`, into the array; a broken
    // line is reported without a file ("Error in data on line: TEXT (WHAT)").
    void ApplyText(std::string_view text, const LineLayout& layout, long firstColumn, long secondColumn, bool& stop,
                   bool& ok);

protected:
    // A kept line of a decoded file goes through ApplyLine as text, as in a
    // line-by-line read. True when it ends the file.
    bool ApplyKeptLine(const DecodedDataFile& f, std::size_t k, const DataFileName& file, long firstColumn,
                       long secondColumn);
    // The common first step of both formats: false (with `fault` set) when
    // the line has no usable date.
    bool LineDateOk(const LineView& line, LineFault& fault) const;

    const SourceLog& log_;
    SourceDataArray& array_;
    const ReadWindow window_;

private:
    void Report(const DataFileName& file, const DataFolder::FileStamp& stamp, std::uint64_t line, const LineView& view,
                const LineFault& fault) const;
    // The line parser's message about a broken line.
    void ParserMessage(const LineView& view, const LineFault& fault) const;

    BrokenLineReports* const reports_;
    const Format format_;
};
