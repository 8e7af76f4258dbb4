#include "source/WideLineReader.h"

#include <cstdint>
#include <vector>

#include "base/TextForms.h"
#include "source/SourceDataArray.h"
#include "source/SourceLog.h"

namespace {

// The field as a number when it reads as one, else its text.
LooseValue NumberOrText(std::string_view field) {
    if (const auto n = TextForms::ParseNumber(field)) return LooseValue(*n);
    return LooseValue(std::string(field));
}

LooseValue CellValue(const DecodedDataFile::Cell& c) {
    return c.kind == DecodedDataFile::Cell::Kind::Number ? LooseValue(c.number) : LooseValue(std::string(c.text));
}

}  // namespace

void WideLineReader::Store(DateTime t, const LooseValue& source, const LooseValue& filter) {
    const auto stored = array_.StoreValue(t, source, filter, true);
    if (!log_.Logs(7)) return;
    log_.Log(std::string(stored == SourceDataArray::Stored::Appended ? "*** Uploaded to memory: "
                                                                     : "*** Updated memory to: ") +
                 TextForms::SystemDateTime(t) + ", " + LogExcerpt(source.toText()) + ", " + LogExcerpt(filter.toText()),
             7);
}

LineFault WideLineReader::ApplyLine(const LineView& line, long sourceColumn, long filterColumn, bool& stop) {
    stop = false;
    LineFault fault;
    if (!LineDateOk(line, fault)) return fault;
    const DateTime t = line.date.minute;

    if (sourceColumn < 1 || static_cast<std::size_t>(sourceColumn) > line.fields.size()) {
        return LineFault{LineFault::Kind::MissingField, sourceColumn, "value"};
    }
    const std::string_view field = FieldText(line.text, line.fields[static_cast<std::size_t>(sourceColumn - 1)]);
    if (TrimSpaces(field).empty()) {
        if (log_.Logs(9)) log_.Log("Blank value for column " + std::to_string(sourceColumn), 9);
        return fault;
    }
    if (filterColumn >= 1 && static_cast<std::size_t>(filterColumn) > line.fields.size()) {
        return LineFault{LineFault::Kind::MissingField, filterColumn, "filter value"};
    }
    // Values outside the window are never converted: nothing of them is kept.
    const bool detail = log_.Logs(9);
    const bool inWindow = t >= window_.start && t <= window_.end;
    LooseValue source = LooseValue::null();
    LooseValue filter = LooseValue::null();
    if (inWindow || detail) {
        source = NumberOrText(field);
        if (detail) log_.Log("Source tag value: " + LogExcerpt(source.toText()), 9);
        if (filterColumn >= 1) {
            filter = NumberOrText(FieldText(line.text, line.fields[static_cast<std::size_t>(filterColumn - 1)]));
            if (detail) log_.Log("Filter tag value: " + LogExcerpt(filter.toText()), 9);
        }
    }
    if (t < window_.start) return fault;
    if (t > window_.end) {
        stop = true;
        return fault;
    }
    Store(t, source, filter);
    return fault;
}

bool WideLineReader::DecodedServes(const DecodedDataFile& f, long sourceColumn, long filterColumn) const {
    const auto width = static_cast<long>(f.Width());
    return sourceColumn >= 1 && sourceColumn <= width && filterColumn <= width;
}

bool WideLineReader::WindowMisses(const DecodedDataFile& f, const DecodedTags&) const {
    return f.LastMinute() < window_.start.seconds() || f.FirstMinute() > window_.end.seconds();
}

// A wide read stores the lines of the window, its end included.
bool WideLineReader::MinutesMiss(std::int64_t first, std::int64_t last) const {
    return last < window_.start.seconds() || first > window_.end.seconds();
}

// The lines of the window, with the effects of a line-by-line read: lines
// before the window and blank values pass, the first value past the window's
// end ends the file, kept lines are read as text where they stand.
void WideLineReader::ReadDecoded(const DecodedDataFile& f, DecodedTags&, const DataFileName& file, long sourceColumn,
                                 long filterColumn) {
    const std::vector<std::uint32_t>& kept = f.KeptLines();
    const std::int64_t start = window_.start.seconds();
    const std::int64_t end = window_.end.seconds();
    if (kept.empty() && (f.LastMinute() < start || f.FirstMinute() > end)) {
        // Every line is before the window or past its end: nothing to store,
        // nothing to report.
        return;
    }
    const auto column = static_cast<std::size_t>(sourceColumn - 1);
    const bool withFilter = filterColumn >= 1;
    const auto filterIndex = static_cast<std::size_t>(withFilter ? filterColumn - 1 : 0);
    const std::uint32_t lines = f.LineCount();
    std::uint32_t from = f.FirstData();
    // The lines before the window's first minute store nothing.
    if (f.InTimeOrder()) from = f.FirstLineFrom(start);
    std::size_t k = 0;
    for (; k < kept.size() && kept[k] < from; ++k) {
        if (ApplyKeptLine(f, k, file, sourceColumn, filterColumn)) return;
    }
    const bool quiet = !log_.Logs(7);
    for (std::uint32_t line = from; line < lines; ++line) {
        if (k < kept.size() && kept[k] == line) {
            if (ApplyKeptLine(f, k++, file, sourceColumn, filterColumn)) return;
            continue;
        }
        if (f.CellBlank(column, line)) continue;
        const std::int64_t t = f.Minute(line);
        if (t > end) return;
        if (t < start) continue;
        const DateTime minute = DateTime::fromSeconds(t);
        if (quiet && array_.ExtendsTimeOrder(minute)) {
            // A new minute after the last: appended as it is, with nothing to log.
            const DecodedDataFile::Cell source = f.CellAt(column, line);
            const LooseValue filter = withFilter ? CellValue(f.CellAt(filterIndex, line)) : LooseValue::null();
            if (source.kind == DecodedDataFile::Cell::Kind::Number)
                array_.AppendInOrder(minute, source.number, filter);
            else
                array_.AppendInOrder(minute, CellValue(source), filter);
            continue;
        }
        LooseValue filter = LooseValue::null();
        if (withFilter) filter = CellValue(f.CellAt(filterIndex, line));
        Store(minute, CellValue(f.CellAt(column, line)), filter);
    }
}
