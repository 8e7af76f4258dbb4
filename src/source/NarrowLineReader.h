#pragma once

#include <string>

#include "source/DataLineReader.h"

// The narrow format: one line per tag and minute, with the tag and its value
// in the configured columns. The source tag's lines set the source value of
// their minute's row, the filter tag's lines its filter value; lines before
// the window's start store nothing.
class NarrowLineReader final : public DataLineReader {
public:
    NarrowLineReader(const SourceLog& log, SourceDataArray& array, const ReadWindow& window,
                     const std::string& sourceTag, const std::string& filterTag, BrokenLineReports* reports = nullptr)
        : DataLineReader(log, array, window, reports, Format::Narrow), sourceTag_(sourceTag), filterTag_(filterTag) {}

    LineFault ApplyLine(const LineView& line, long tagColumn, long valueColumn, bool& stop) override;
    bool DecodedServes(const DecodedDataFile& f, long tagColumn, long valueColumn) const override;
    bool WindowMisses(const DecodedDataFile& f, const DecodedTags& tags) const override;
    bool MinutesMiss(std::int64_t first, std::int64_t last) const override;
    void ReadDecoded(const DecodedDataFile& f, DecodedTags& tags, const DataFileName& file, long tagColumn,
                     long valueColumn) override;

private:
    const std::string& sourceTag_;
    const std::string& filterTag_;
};
