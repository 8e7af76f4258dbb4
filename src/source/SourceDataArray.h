#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/DateTime.h"
#include "base/LooseValue.h"
#include "import/TagFilterRow.h"

// The rows a build reads from the data files, one per minute, in reading
// order, with what finds a minute's row again and what hands a window's rows
// on in time order.
//
// Rows arrive mostly in time order (files of consecutive days, lines by
// minute): while they do, a new minute is one past the last and the array
// needs no index. The first row that goes back in time switches to a hash
// index of the minutes.
class SourceDataArray {
public:
    const std::vector<TagFilterRow>& Rows() const { return rows_; }
    // The copy SortArrayDates made.
    const std::vector<TagFilterRow>& SortedRows() const { return sorted_; }
    // Every row later than the one before.
    bool InTimeOrder() const { return inTimeOrder_; }

    // True when no row has the time `t`; otherwise false with its index.
    bool FindDateIndex(DateTime t, long& index) const;
    // Copies the rows into time order (SortedRows); the rows stay as read.
    void SortArrayDates();
    void Clear();

    // Whether a row of minute `t` would be new and keep the time order: such
    // a row is appended without a look-up (AppendInOrder).
    bool ExtendsTimeOrder(DateTime t) const { return inTimeOrder_ && (rows_.empty() || t > rows_.back().TimeStamp); }
    template <typename... Args>
    void AppendInOrder(Args&&... row) {
        rows_.emplace_back(std::forward<Args>(row)...);
        timeOrderValid_ = false;
    }
    void AppendRow(DateTime t, LooseValue source, LooseValue filter);

    enum class Stored { Appended, Updated };
    // Wide lines set both values of their minute; narrow source lines only
    // the source value (the filter value of a new row stays empty).
    Stored StoreValue(DateTime t, const LooseValue& source, const LooseValue& filter, bool wide);
    // A narrow filter-tag line: the filter value of its minute (a new row's
    // source value stays empty).
    void StoreFilterValue(DateTime t, double value);

    // The rows of [from, to) of rows in time order.
    static std::span<const TagFilterRow> RunBetween(const std::vector<TagFilterRow>& rows, DateTime from, DateTime to);
    // Positions of the rows of [from, to), in array order, found through a
    // time order of the rows kept until the array changes.
    std::vector<std::int32_t> WindowPositions(DateTime from, DateTime to);

private:
    std::vector<TagFilterRow> rows_;
    bool inTimeOrder_ = true;                                     // no index needed
    std::unordered_map<std::int64_t, std::int32_t> minuteIndex_;  // time stamp -> position, once out of time order
    std::vector<TagFilterRow> sorted_;
    std::vector<std::int32_t> timeOrder_;  // positions by time; stale unless timeOrderValid_
    bool timeOrderValid_ = false;
};
