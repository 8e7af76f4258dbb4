#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/DataFolder.h"
#include "source/LineDating.h"

// What a decoded file depends on besides its content: the line layout and,
// in the narrow format, the tag and value columns (1-based, as configured).
struct DecodeSpec {
    LineLayout layout;
    bool narrow = false;
    long tagColumn = 0;
    long valueColumn = 0;
    bool operator==(const DecodeSpec&) const = default;
};

// One data file decoded once into what the readers of the data array need,
// without its text: every line's minute, and
// - wide format: every cell of every data line as a number, or as its text
//   when it is not numeric (kept aside, with whether it is blank);
// - narrow format: per tag, its lines' (minute, value) in file order.
// Lines that some reader reports or must treat in full (a date that cannot
// be used, a line with fewer fields than the others; in the narrow format a
// missing or non-numeric value) keep their text, and so do the header lines.
// Such "kept" lines are handed to the line parsers as text, so their messages
// and effects are exactly those of a line-by-line read.
class DecodedDataFile {
public:
    // Null when the content cannot be decoded this way (a line too long to
    // index, dates too far apart); the reader then works from the text. A
    // UTF-16 file is turned into UTF-8 text first (DecodeDataFileText).
    static std::shared_ptr<DecodedDataFile> Decode(std::string_view content, const DecodeSpec& spec,
                                                   DataFolder::FileStamp stamp = {}, std::int64_t readAtNs = 0);
    // A piece of a file's UTF-8 text after its first (DataFilePieces): whole
    // lines, none of them a header row, numbered from 0 within the piece.
    // What depends on the whole file (which lines are kept for having fewer
    // fields than the others) is decided for the piece alone: a reader
    // takes the pieces as the file only when FieldCounts of them all, put
    // together, give no line fewer fields than HeldWidth.
    static std::shared_ptr<DecodedDataFile> DecodeLaterPiece(std::string_view piece, const DecodeSpec& spec);

    const DecodeSpec& Spec() const { return spec_; }
    const DataFolder::FileStamp& Stamp() const { return stamp_; }
    // When the content was read (DataFolder::ReadResult); 0: not known.
    std::int64_t ReadAtNs() const { return readAtNs_; }
    std::size_t MemoryBytes() const;
    // What of the file's bytes could not be decoded as text; empty when all could.
    const std::string& TextNote() const { return textNote_; }

    // Every line of the file, header lines included.
    std::uint32_t LineCount() const { return lineCount_; }
    // The minutes of the data lines with a usable date, kept lines included.
    const DatedLines& Dated() const { return dated_; }
    // The header lines there are (at most the configured number).
    std::size_t HeaderCount() const { return headers_.size(); }
    std::string_view HeaderText(std::size_t i) const { return headers_[i]; }
    // Line numbers (0-based, counted from the file's first line) of the
    // kept data lines, ascending, and their texts.
    const std::vector<std::uint32_t>& KeptLines() const { return keptLines_; }
    std::string_view KeptText(std::size_t k) const {
        return std::string_view(keptPool_).substr(keptSpans_[k].first, keptSpans_[k].second);
    }

    // ---- wide format ------------------------------------------------------
    // Columns held for every data line that is not kept. A column past it is
    // read from the text.
    std::size_t Width() const { return width_; }
    // The first data line.
    std::uint32_t FirstData() const { return firstData_; }
    // Dated data lines by their number of fields, fewest first.
    using FieldCountList = std::vector<std::pair<std::uint32_t, std::size_t>>;
    const FieldCountList& FieldCounts() const { return fieldCounts_; }
    // The columns held for every line of a file whose dated data lines have
    // these field counts (`dated` of them): the most fields that nearly all
    // of them have, at most `limit`.
    static std::size_t HeldWidth(const FieldCountList& counts, std::size_t dated, std::size_t limit);
    // The columns a file's text leaves room for: no more cells than bytes.
    static std::size_t WidthLimit(std::size_t textBytes, std::size_t dataLines) {
        return std::max<std::size_t>(1, (textBytes + 4096) / std::max<std::size_t>(dataLines, 1));
    }
    // Minute (seconds since the date origin) of a data line that is not
    // kept; a kept line holds its predecessor's, so that the minutes of a
    // file in time order never go down.
    std::int64_t Minute(std::uint32_t line) const { return minutes_[line - firstData_]; }
    // Minutes never go down from line to line (kept lines aside).
    bool InTimeOrder() const { return ordered_; }
    // In a file in time order: the first data line whose minute is not
    // before `minute` (LineCount when there is none), found by halving.
    std::uint32_t FirstLineFrom(std::int64_t minute) const {
        std::uint32_t lo = firstData_, hi = lineCount_;
        while (lo < hi) {
            const std::uint32_t mid = lo + (hi - lo) / 2;
            if (Minute(mid) < minute)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }
    std::int64_t FirstMinute() const { return minMinute_; }  // smallest minute of a line not kept
    std::int64_t LastMinute() const { return maxMinute_; }   // largest

    struct Cell {
        enum class Kind : std::uint8_t { Number, Text, Blank } kind = Kind::Number;
        double number = 0;
        std::string_view text;  // Text and Blank: the field as split
    };
    // Cell `column` (0-based, < Width) of a data line that is not kept.
    Cell CellAt(std::size_t column, std::uint32_t line) const {
        const double v = cells_[column * dataLines_ + (line - firstData_)];
        Cell c;
        if (v == v) {
            c.number = v;
            return c;
        }
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        const std::uint64_t payload = bits & kPayloadMask;
        c.kind = (payload & kBlankBit) ? Cell::Kind::Blank : Cell::Kind::Text;
        const std::uint64_t index = payload & kIndexMask;
        if (index == kIndexMask) return c;  // an empty field
        const auto& span = textSpans_[static_cast<std::size_t>(index)];
        c.text = std::string_view(textPool_).substr(span.first, span.second);
        return c;
    }
    // The cells of a column (0-based, < Width), data line after data line
    // from FirstData on: a number, or NaN for a blank or text cell.
    std::span<const double> ColumnCells(std::size_t column) const {
        return std::span<const double>(cells_).subspan(column * dataLines_, dataLines_);
    }
    // Whether some cell of the column is a text (not a number, not blank).
    bool ColumnHasText(std::size_t column) const {
        for (const double v : ColumnCells(column)) {
            if (v == v) continue;
            std::uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            if ((bits & kBlankBit) == 0) return true;
        }
        return false;
    }
    // Only the blank test, for the lines a reader passes over.
    bool CellBlank(std::size_t column, std::uint32_t line) const {
        const double v = cells_[column * dataLines_ + (line - firstData_)];
        if (v == v) return false;
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return (bits & kBlankBit) != 0;
    }

    // ---- narrow format ----------------------------------------------------
    struct TagEntry {
        std::int32_t minuteOffset;  // minutes from the file's base minute
        std::uint32_t line;
        double value;
    };
    struct TagSeries {
        std::vector<TagEntry> entries;  // file order
        bool inTimeOrder = true;
    };
    // The numeric lines of a tag (its name trimmed of blanks, exact case); null when none.
    const TagSeries* Series(const std::string& tag) const {
        const auto it = series_.find(tag);
        return it == series_.end() ? nullptr : &it->second;
    }
    std::int64_t MinuteOf(const TagEntry& e) const { return baseMinute_ + std::int64_t{e.minuteOffset} * 60; }

private:
    DecodedDataFile() = default;
    bool DecodeWide(std::string_view text, std::size_t pos);
    bool DecodeNarrow(std::string_view text, std::size_t pos);
    void Keep(std::uint32_t line, std::string_view text);

    static constexpr std::uint64_t kPayloadMask = 0x0000FFFFFFFFFFFFull;
    static constexpr std::uint64_t kBlankBit = 0x0000800000000000ull;
    static constexpr std::uint64_t kIndexMask = 0x00007FFFFFFFFFFFull;

    DecodeSpec spec_;
    DataFolder::FileStamp stamp_;
    std::int64_t readAtNs_ = 0;
    std::string textNote_;
    std::uint32_t lineCount_ = 0;
    DatedLines dated_;
    std::vector<std::string> headers_;
    std::vector<std::uint32_t> keptLines_;
    std::vector<std::pair<std::size_t, std::size_t>> keptSpans_;
    std::string keptPool_;

    // wide
    std::uint32_t firstData_ = 0;
    std::size_t dataLines_ = 0;
    std::size_t width_ = 0;
    FieldCountList fieldCounts_;
    std::vector<double> cells_;  // column-major; non-numeric cells are NaNs whose payload indexes textSpans_
    std::vector<std::pair<std::uint32_t, std::uint32_t>> textSpans_;
    std::string textPool_;
    std::vector<std::int64_t> minutes_;
    bool ordered_ = true;
    std::int64_t minMinute_ = 0;
    std::int64_t maxMinute_ = 0;

    // narrow
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, TagSeries, TextHash, std::equal_to<>> series_;
    std::int64_t baseMinute_ = 0;
};
