#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/DateTime.h"
#include "source/CsvLineParsing.h"
#include "source/DecodedDataFile.h"
#include "source/LineDating.h"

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

// Turns the data lines of one format into rows of the data array: from the
// text line by line, where every line can leave a trace in the log, or from a
// decoded file, visiting only the lines that can matter, with the same rows
// and the same reports.
class DataLineReader {
public:
    DataLineReader(const SourceLog& log, SourceDataArray& array, const ReadWindow& window, bool wide)
        : log_(log), array_(array), window_(window), wide_(wide) {}
    virtual ~DataLineReader() = default;
    DataLineReader(const DataLineReader&) = delete;
    DataLineReader& operator=(const DataLineReader&) = delete;

    // One data line into the array. `ok` is false when the line is broken
    // (its message written); `stop` is true when the line ends the file.
    virtual void ApplyLine(const LineView& line, long firstColumn, long secondColumn, bool& stop, bool& ok) = 0;
    // Whether the decoded file holds what a read with these columns needs; a
    // column it does not hold for every line is read from the text.
    virtual bool DecodedServes(const DecodedDataFile& f, long firstColumn, long secondColumn) const = 0;
    // Whether a decoded file has no line of the variable that the window
    // could use (what ReadDecoded finds out first).
    virtual bool WindowMisses(const DecodedDataFile& f, const DecodedTags& tags) const = 0;
    virtual void ReadDecoded(const DecodedDataFile& f, DecodedTags& tags, const std::string& name, long firstColumn,
                             long secondColumn) = 0;

    // Every data line of a split file; each broken line is reported.
    void ReadFileLines(const ParsedDataFile& file, const std::string& name, long firstColumn, long secondColumn);
    // A line of text, split and dated with `layout`, into the array.
    void ApplyText(std::string_view text, const LineLayout& layout, long firstColumn, long secondColumn, bool& stop,
                   bool& ok);

protected:
    // A kept line of a decoded file goes through ApplyLine as text, as in a
    // line-by-line read. True when it ends the file.
    bool ApplyKeptLine(const DecodedDataFile& f, std::size_t k, const std::string& name, long firstColumn,
                       long secondColumn);
    // The common first step of both formats: false (with `ok` false and the
    // line's message written) when the line has no usable date.
    bool LineDateOk(const LineView& line, bool& ok);
    void RuntimeError(int number) const;

    const SourceLog& log_;
    SourceDataArray& array_;
    const ReadWindow window_;

private:
    const bool wide_;
};
