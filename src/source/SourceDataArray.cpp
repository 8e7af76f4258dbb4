/*
 * Keeps a build's rows, one per minute, in reading order. While every row is later than the one
 * before, a minute is found by halving the rows and no index exists; AppendRow switches to a
 * minute-to-position hash at the first row that goes back in time. StoreValue and StoreFilterValue
 * ask FindDateIndex first, so a minute met again updates its row instead of adding one.
 * WindowPositions keeps a time order of positions that each append marks stale and the next call
 * rebuilds.
 */
#include "source/SourceDataArray.h"

#include <algorithm>

// Returns true when `t` has no row (index stays -1) and false when it has one, so callers append
// on true.
bool SourceDataArray::FindDateIndex(DateTime t, long& index) const {
    index = -1;
    if (inTimeOrder_) {
        // The array is in time order: a minute past the last is new, any
        // other is found by halving.
        if (rows_.empty() || t > rows_.back().TimeStamp) return true;
        const auto it = std::lower_bound(rows_.begin(), rows_.end(), t,
                                         [](const TagFilterRow& r, DateTime v) { return r.TimeStamp < v; });
        if (it == rows_.end() || it->TimeStamp != t) return true;
        index = static_cast<long>(it - rows_.begin());
        return false;
    }
    // Out of time order the hash, keyed by the time stamp's seconds, is the only look-up.
    const auto it = minuteIndex_.find(t.seconds());
    if (it == minuteIndex_.end()) return true;
    index = it->second;
    return false;
}

void SourceDataArray::SortArrayDates() {
    sorted_ = rows_;
    // The copy is still made in time order, so SortedRows holds every row either way.
    if (inTimeOrder_) return;  // already ascending
    std::sort(sorted_.begin(), sorted_.end(),
              [](const TagFilterRow& a, const TagFilterRow& b) { return a.TimeStamp < b.TimeStamp; });
}

void SourceDataArray::Clear() {
    rows_.clear();
    // Clearing a hash map costs its bucket count even when it is empty.
    if (!minuteIndex_.empty()) minuteIndex_ = {};
    inTimeOrder_ = true;
    sorted_.clear();
    timeOrder_.clear();
    timeOrderValid_ = false;
}

void SourceDataArray::AppendRow(DateTime t, LooseValue source, LooseValue filter) {
    // Taken before the emplace, while back() is still the previous row.
    const bool keepsOrder = rows_.empty() || t > rows_.back().TimeStamp;
    rows_.emplace_back(t, std::move(source), std::move(filter));
    timeOrderValid_ = false;
    if (inTimeOrder_ && keepsOrder) return;
    // First row out of order: every row so far, this one included, enters the index. Rows 10:00,
    // 10:05, then 10:02 give positions 0, 1 and 2.
    if (inTimeOrder_) {
        inTimeOrder_ = false;
        minuteIndex_.reserve(rows_.size() * 2);
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            // emplace leaves an existing key's position as it was.
            minuteIndex_.emplace(rows_[i].TimeStamp.seconds(), static_cast<std::int32_t>(i));
        }
        return;
    }
    minuteIndex_.emplace(t.seconds(), static_cast<std::int32_t>(rows_.size() - 1));
}

SourceDataArray::Stored SourceDataArray::StoreValue(DateTime t, const LooseValue& source, const LooseValue& filter,
                                                    bool wide) {
    long index = -1;
    if (FindDateIndex(t, index)) {
        // A narrow line's new row gets an empty filter value.
        AppendRow(t, source, wide ? filter : LooseValue());
        return Stored::Appended;
    }
    TagFilterRow& row = rows_[static_cast<std::size_t>(index)];
    row.SourceValue = source;
    // A narrow update keeps the filter value a filter-tag line stored earlier.
    if (wide) row.FilterValue = filter;
    return Stored::Updated;
}

void SourceDataArray::StoreFilterValue(DateTime t, double value) {
    long index = -1;
    if (FindDateIndex(t, index))
        AppendRow(t, LooseValue(), LooseValue(value));
    else
        rows_[static_cast<std::size_t>(index)].FilterValue = LooseValue(value);
}

std::span<const TagFilterRow> SourceDataArray::RunBetween(const std::vector<TagFilterRow>& rows, DateTime from,
                                                          DateTime to) {
    auto before = [](const TagFilterRow& r, DateTime t) { return r.TimeStamp < t; };
    const auto lo = std::lower_bound(rows.begin(), rows.end(), from, before);
    // Searched from `lo` on; a row at exactly `to` is left out, since the run is [from, to).
    const auto hi = std::lower_bound(lo, rows.end(), to, before);
    return std::span<const TagFilterRow>(rows.data() + (lo - rows.begin()), static_cast<std::size_t>(hi - lo));
}

std::vector<std::int32_t> SourceDataArray::WindowPositions(DateTime from, DateTime to) {
    // The time order is rebuilt only when an append has marked it stale.
    if (!timeOrderValid_) {
        timeOrder_.resize(rows_.size());
        for (std::size_t i = 0; i < timeOrder_.size(); ++i) timeOrder_[i] = static_cast<std::int32_t>(i);
        std::sort(timeOrder_.begin(), timeOrder_.end(), [&](std::int32_t a, std::int32_t b) {
            return rows_[static_cast<std::size_t>(a)].TimeStamp < rows_[static_cast<std::size_t>(b)].TimeStamp;
        });
        timeOrderValid_ = true;
    }
    auto at = [&](std::int32_t p) { return rows_[static_cast<std::size_t>(p)].TimeStamp; };
    const auto lo =
        std::partition_point(timeOrder_.begin(), timeOrder_.end(), [&](std::int32_t p) { return at(p) < from; });
    const auto hi = std::partition_point(lo, timeOrder_.end(), [&](std::int32_t p) { return at(p) < to; });
    std::vector<std::int32_t> window(lo, hi);
    // Positions go back into array order, so callers walk the window's rows in reading order.
    std::sort(window.begin(), window.end());
    return window;
}
