#pragma once

#include "base/LooseValue.h"
#include "source/DataLineReader.h"

// The wide format: one line per minute, a column per tag. The source column's
// value (and the filter column's) of each line of the window makes the row
// of its minute; the first value past the window's end ends the file.
class WideLineReader final : public DataLineReader {
public:
    WideLineReader(const SourceLog& log, SourceDataArray& array, const ReadWindow& window,
                   BrokenLineReports* reports = nullptr)
        : DataLineReader(log, array, window, reports, Format::Wide) {}

    LineFault ApplyLine(const LineView& line, long sourceColumn, long filterColumn, bool& stop) override;
    bool DecodedServes(const DecodedDataFile& f, long sourceColumn, long filterColumn) const override;
    bool WindowMisses(const DecodedDataFile& f, const DecodedTags& tags) const override;
    bool MinutesMiss(std::int64_t first, std::int64_t last) const override;
    void ReadDecoded(const DecodedDataFile& f, DecodedTags& tags, const DataFileName& file, long sourceColumn,
                     long filterColumn) override;

private:
    void Store(DateTime t, const LooseValue& source, const LooseValue& filter);
};
