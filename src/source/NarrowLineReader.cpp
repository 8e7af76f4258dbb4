/*
 * Feeds the narrow format into the data array by two routes. ApplyLine takes one split text line
 * at a time. ReadDecoded walks a file already decoded into per-tag series, merging the source
 * tag's entries, the filter tag's entries and the kept lines by line number so they reach the
 * array in file order. WindowMisses and MinutesMiss let a caller skip a file whose minutes cannot
 * reach the window, and DecodedServes tells whether a decoded file was built for the same tag and
 * value columns. A tag that is both source and filter is stored only as the source.
 */
#include "source/NarrowLineReader.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/TextForms.h"
#include "source/SourceDataArray.h"
#include "source/SourceLog.h"

// Checks run in this order: date, tag column, blank tag, value column, number parse, and only then
// the window start. A line before the window therefore still reports a missing or non-numeric
// value. `stop` is always left false. Columns are 1-based: tagColumn 3 reads fields[2].
LineFault NarrowLineReader::ApplyLine(const LineView& line, long tagColumn, long valueColumn, bool& stop) {
    stop = false;
    LineFault fault;
    if (!LineDateOk(line, fault)) return fault;
    const DateTime t = line.date.minute;

    if (tagColumn < 1 || static_cast<std::size_t>(tagColumn) > line.fields.size()) {
        return LineFault{LineFault::Kind::MissingField, tagColumn, "tag"};
    }
    const std::string_view tag = TrimSpaces(FieldText(line.text, line.fields[static_cast<std::size_t>(tagColumn - 1)]));
    // A blank tag is no fault: the line is skipped with only a log line, which shows the 0-based
    // index.
    if (tag.empty()) {
        if (log_.Logs(9)) log_.Log("Blank value for column " + std::to_string(tagColumn - 1), 9);
        return fault;
    }
    if (log_.Logs(9)) log_.Log("Signal tag : " + LogExcerpt(tag), 9);
    if (valueColumn < 1 || static_cast<std::size_t>(valueColumn) > line.fields.size()) {
        return LineFault{LineFault::Kind::MissingField, valueColumn, "value"};
    }
    const std::string_view field = FieldText(line.text, line.fields[static_cast<std::size_t>(valueColumn - 1)]);
    const auto value = TextForms::ParseNumber(field);
    if (!value) return LineFault{LineFault::Kind::NotNumber, valueColumn};
    if (log_.Logs(9)) log_.Log("tag value: " + TextForms::NumberText(*value), 9);
    // Only the start bounds what is stored here; lines past the window's end are still stored.
    if (t < window_.start) return fault;

    bool appendedForSource = false;
    if (tag == sourceTag_) {
        // Records whether a new row was appended, so the level-7 log shows that row (the last
        // one); otherwise it shows the array's first row.
        appendedForSource =
            array_.StoreValue(t, LooseValue(*value), LooseValue(), false) == SourceDataArray::Stored::Appended;
    } else if (tag == filterTag_) {
        array_.StoreFilterValue(t, *value);
    }
    const auto& rows = array_.Rows();
    if (log_.Logs(7) && !rows.empty()) {
        const TagFilterRow& shown = appendedForSource ? rows.back() : rows.front();
        log_.Log("Uploaded to memory: " + TextForms::SystemDateTime(shown.TimeStamp) + ", " +
                     shown.SourceValue.toText() + ", " + shown.FilterValue.toText(),
                 7);
    }
    return fault;
}

bool NarrowLineReader::DecodedServes(const DecodedDataFile& f, long tagColumn, long valueColumn) const {
    return f.Spec().tagColumn == tagColumn && f.Spec().valueColumn == valueColumn;
}

bool NarrowLineReader::WindowMisses(const DecodedDataFile& f, const DecodedTags& tags) const {
    const std::int64_t start = window_.start.seconds();
    const std::int64_t end = window_.end.seconds();
    // A missing or empty series always misses. A series out of time order never misses, since its
    // first and last entries do not bound its minutes. The file misses only when both series miss.
    auto misses = [&](const DecodedDataFile::TagSeries* s) {
        if (!s || s->entries.empty()) return true;
        if (!s->inTimeOrder) return false;
        return f.MinuteOf(s->entries.back()) < start || (window_.windowOnly && f.MinuteOf(s->entries.front()) > end);
    };
    return misses(tags.source) && misses(tags.filter);
}

// A narrow read stores every line from the window's start on (a cache fill
// serves the slots after it from them), a value request's own build only
// those up to the window's end.
bool NarrowLineReader::MinutesMiss(std::int64_t first, std::int64_t last) const {
    // With the window starting at 1000 s, a file spanning 400..900 misses because last < start;
    // with windowOnly and an end of 2000, a file spanning 2100..3000 misses too.
    return last < window_.start.seconds() || (window_.windowOnly && first > window_.end.seconds());
}

// The lines that matter, in file order: the source and filter tags' lines
// from the window's start on, and the kept lines, which every reader
// reports. A value request's own build also leaves out lines past the
// window's end, which no slot of it could use.
void NarrowLineReader::ReadDecoded(const DecodedDataFile& f, DecodedTags& tags, const DataFileName& file, long, long) {
    const bool windowOnly = window_.windowOnly;
    const std::int64_t start = window_.start.seconds();
    const std::int64_t end = window_.end.seconds();
    if (!tags.known) {
        tags.source = sourceTag_.empty() ? nullptr : f.Series(sourceTag_);
        tags.filter = filterTag_.empty() || filterTag_ == sourceTag_ ? nullptr : f.Series(filterTag_);
        tags.known = true;
    }

    struct Cursor {
        const DecodedDataFile::TagEntry* at = nullptr;
        const DecodedDataFile::TagEntry* stop = nullptr;
    };
    // For a series in time order, binary searches narrow the cursor to [start, end], or to an
    // empty cursor when the series lies wholly outside. A series out of order keeps every entry,
    // and skip passes the unwanted ones one by one.
    auto open = [&](const DecodedDataFile::TagSeries* s) {
        Cursor c;
        if (!s || s->entries.empty()) return c;
        c.at = s->entries.data();
        c.stop = c.at + s->entries.size();
        if (s->inTimeOrder) {
            if (f.MinuteOf(c.stop[-1]) < start || (windowOnly && f.MinuteOf(*c.at) > end)) return Cursor();
            c.at = std::partition_point(c.at, c.stop, [&](const auto& e) { return f.MinuteOf(e) < start; });
            if (windowOnly)
                c.stop = std::partition_point(c.at, c.stop, [&](const auto& e) { return f.MinuteOf(e) <= end; });
        }
        return c;
    };
    auto wanted = [&](const DecodedDataFile::TagEntry& e) {
        const std::int64_t t = f.MinuteOf(e);
        return t >= start && (!windowOnly || t <= end);
    };
    auto skip = [&](Cursor& c) {
        while (c.at != c.stop && !wanted(*c.at)) ++c.at;
    };
    Cursor source = open(tags.source);
    Cursor filter = open(tags.filter);
    skip(source);
    skip(filter);
    const std::vector<std::uint32_t>& kept = f.KeptLines();
    std::size_t k = 0;
    // An exhausted stream reports the largest line number, so the smallest of the three is the
    // earliest pending line, and the loop ends once all three are exhausted.
    constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    const LooseValue empty;
    for (;;) {
        const std::uint32_t s = source.at != source.stop ? source.at->line : kNone;
        const std::uint32_t g = filter.at != filter.stop ? filter.at->line : kNone;
        const std::uint32_t q = k < kept.size() ? kept[k] : kNone;
        if (s == kNone && g == kNone && q == kNone) return;
        // A kept line goes first only when it lies strictly before both tag entries; when s equals
        // g, the filter entry is taken first.
        if (q < s && q < g) {
            // The kept line is applied with the decoded file's own columns, which DecodedServes
            // compares with the caller's.
            ApplyKeptLine(f, k++, file, f.Spec().tagColumn, f.Spec().valueColumn);
        } else if (s < g) {
            const DateTime minute = DateTime::fromSeconds(f.MinuteOf(*source.at));
            // A minute past the array's last row is appended directly; any other minute goes
            // through StoreValue, which places it among the existing rows.
            if (array_.ExtendsTimeOrder(minute))
                array_.AppendInOrder(minute, source.at->value, empty);
            else
                array_.StoreValue(minute, LooseValue(source.at->value), LooseValue(), false);
            ++source.at;
            skip(source);
        } else {
            array_.StoreFilterValue(DateTime::fromSeconds(f.MinuteOf(*filter.at)), filter.at->value);
            ++filter.at;
            skip(filter);
        }
    }
}
