#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DataFolder.h"
#include "source/CsvLineParsing.h"
#include "source/LineDating.h"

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

    // Splits the content (a UTF-8 byte-order mark at the start is skipped, a
    // UTF-16 file is decoded first: DecodeDataFileText; lines end in LF or
    // CR LF). Null when a line is too long to index.
    static std::shared_ptr<ParsedDataFile> Parse(std::string content, const LineLayout& layout,
                                                 DataFolder::FileStamp stamp = {}, std::int64_t readAtNs = 0);

    const LineLayout& Layout() const { return layout_; }
    const DataFolder::FileStamp& Stamp() const { return stamp_; }
    // When the content was read (DataFolder::ReadResult); 0: not known.
    std::int64_t ReadAtNs() const { return readAtNs_; }
    std::size_t LineCount() const { return lines_.size(); }
    std::string_view LineText(std::size_t i) const {
        return std::string_view(text_).substr(lines_[i].start, lines_[i].length);
    }
    std::span<const FieldSpan> Fields(std::size_t i) const {
        return std::span<const FieldSpan>(fields_).subspan(lines_[i].firstField, lines_[i].fieldCount);
    }
    const Line& LineAt(std::size_t i) const { return lines_[i]; }
    // The minutes of the data lines with a usable date.
    const DatedLines& Dated() const { return dated_; }
    // What of the file's bytes could not be decoded as text; empty when all could.
    const std::string& TextNote() const { return textNote_; }
    std::size_t MemoryBytes() const;

private:
    ParsedDataFile() = default;

    std::string text_;
    std::string textNote_;
    std::vector<Line> lines_;
    std::vector<FieldSpan> fields_;
    DatedLines dated_;
    LineLayout layout_;
    DataFolder::FileStamp stamp_;
    std::int64_t readAtNs_ = 0;
};
