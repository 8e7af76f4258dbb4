#include "source/ParsedFileCache.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "foundation/TextForms.h"
#include "source/SourceSettings.h"

namespace {

constexpr std::uint8_t kSubscriptOutOfRange = 9;
constexpr std::uint8_t kTypeMismatch = 13;

LineDate Failure(LineDate::Kind kind, std::uint8_t number = 0) {
    LineDate d;
    d.kind = kind;
    d.errorNumber = number;
    return d;
}

// The 0-based field index of a configured column, or nothing when the
// setting is not a number.
std::optional<long> FieldIndex(const std::string& column) {
    const auto n = SourceSettings::WholeNumber(column);
    if (!n) return std::nullopt;
    return *n - 1;
}

bool HasField(std::span<const FieldSpan> fields, long index) {
    return index >= 0 && static_cast<std::size_t>(index) < fields.size();
}

DateTime ToMinute(DateTime t) { return t.addSeconds(-t.second()); }

}  // namespace

namespace {

struct DateColumns {
    std::optional<long> date, time;
    explicit DateColumns(const LineLayout& layout) : date(FieldIndex(layout.dateCol)), time(FieldIndex(layout.timeCol)) {}
};

LineDate ResolveDate(std::string_view line, std::span<const FieldSpan> fields, std::optional<bool> oneColumnSetting,
                     const DateColumns& cols) {
    if (!oneColumnSetting) return Failure(LineDate::Kind::RuntimeError, kTypeMismatch);
    const bool oneColumn = *oneColumnSetting;
    if (!cols.date) return Failure(LineDate::Kind::RuntimeError, kTypeMismatch);
    if (oneColumn) {
        if (!HasField(fields, *cols.date)) return Failure(LineDate::Kind::RuntimeError, kSubscriptOutOfRange);
        const auto d = TextForms::ParseDate(FieldText(line, fields[static_cast<std::size_t>(*cols.date)]));
        if (!d) return Failure(LineDate::Kind::BadDateTime);
        LineDate r;
        r.minute = ToMinute(*d);
        return r;
    }
    if (!cols.time) return Failure(LineDate::Kind::RuntimeError, kTypeMismatch);
    if (!HasField(fields, *cols.date) || !HasField(fields, *cols.time)) {
        return Failure(LineDate::Kind::RuntimeError, kSubscriptOutOfRange);
    }
    const std::string_view date = FieldText(line, fields[static_cast<std::size_t>(*cols.date)]);
    const std::string_view time = FieldText(line, fields[static_cast<std::size_t>(*cols.time)]);
    if (!TextForms::ParseDate(date) || !TextForms::ParseDate(time)) return Failure(LineDate::Kind::BadDateOrTime);
    // Both pieces are valid on their own; the joined text may still be no
    // date (a date-and-time field joined to another one).
    std::string joined;
    joined.reserve(date.size() + 1 + time.size());
    joined.append(date).append(" ").append(time);
    const auto d = TextForms::ParseDate(joined);
    if (!d) return Failure(LineDate::Kind::RuntimeError, kTypeMismatch);
    LineDate r;
    r.minute = ToMinute(*d);
    return r;
}

}  // namespace

LineDate ResolveLineDate(std::string_view line, std::span<const FieldSpan> fields, const LineLayout& layout) {
    return ResolveDate(line, fields, layout.dateTimeOneColumn, DateColumns(layout));
}

std::string_view DateFieldText(std::string_view line, std::span<const FieldSpan> fields, const LineLayout& layout) {
    const auto i = FieldIndex(layout.dateCol);
    return i && HasField(fields, *i) ? FieldText(line, fields[static_cast<std::size_t>(*i)]) : std::string_view();
}

std::string_view TimeFieldText(std::string_view line, std::span<const FieldSpan> fields, const LineLayout& layout) {
    const auto i = FieldIndex(layout.timeCol);
    return i && HasField(fields, *i) ? FieldText(line, fields[static_cast<std::size_t>(*i)]) : std::string_view();
}

std::string DateTimeText(std::string_view line, std::span<const FieldSpan> fields, const LineLayout& layout) {
    if (layout.dateTimeOneColumn.value_or(false)) return std::string(DateFieldText(line, fields, layout));
    return std::string(DateFieldText(line, fields, layout)) + " " + std::string(TimeFieldText(line, fields, layout));
}

const char* RuntimeErrorDescription(int number) {
    switch (number) {
        case kSubscriptOutOfRange: return "Subscript out of range";
        case kTypeMismatch: return "Type mismatch";
        default: return "Application-defined or object-defined error";
    }
}

// ---------------------------------------------------------------------------

std::shared_ptr<ParsedDataFile> ParsedDataFile::Parse(std::string content, const LineLayout& layout,
                                                       DataFolder::FileStamp stamp) {
    std::shared_ptr<ParsedDataFile> f(new ParsedDataFile());
    f->text_ = std::move(content);
    f->layout_ = layout;
    f->stamp_ = stamp;
    const std::string_view text = f->text_;
    const DateColumns columns(layout);
    std::size_t pos = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;

    // Rough sizes up front: the vectors are the bulk of the work otherwise.
    const std::size_t estimatedLines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    f->lines_.reserve(estimatedLines);

    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos) end = text.size();
        std::size_t stop = end;
        if (stop > pos && text[stop - 1] == '\r') --stop;
        if (stop - pos > std::numeric_limits<std::uint32_t>::max()) return nullptr;
        Line line;
        line.start = pos;
        line.length = static_cast<std::uint32_t>(stop - pos);
        const std::size_t first = f->fields_.size();
        if (first > std::numeric_limits<std::uint32_t>::max()) return nullptr;
        line.firstField = static_cast<std::uint32_t>(first);
        const std::string_view lineText = text.substr(pos, stop - pos);
        line.fieldCount = static_cast<std::uint32_t>(SplitCsvFields(lineText, layout.separator, f->fields_));
        if (f->lines_.size() >= layout.headerRows) {
            line.date = ResolveDate(lineText, std::span<const FieldSpan>(f->fields_).subspan(first, line.fieldCount),
                                    layout.dateTimeOneColumn, columns);
        }
        f->lines_.push_back(line);
        pos = next;
    }
    f->fields_.shrink_to_fit();
    return f;
}

std::size_t ParsedDataFile::MemoryBytes() const {
    return sizeof(*this) + text_.capacity() + lines_.capacity() * sizeof(Line) +
           fields_.capacity() * sizeof(FieldSpan);
}

const ParsedDataFile::NarrowIndex& ParsedDataFile::Narrow(long tagColumn, long valueColumn) const {
    const auto key = std::make_pair(tagColumn, valueColumn);
    if (auto it = narrow_.find(key); it != narrow_.end()) return it->second;
    NarrowIndex& idx = narrow_[key];
    for (std::size_t i = layout_.headerRows; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        const auto n = static_cast<std::uint32_t>(i);
        if (l.date.kind != LineDate::Kind::Ok) {
            idx.faultyLines.push_back(n);
            continue;
        }
        const auto fields = Fields(i);
        const std::string_view line = LineText(i);
        if (!HasField(fields, tagColumn - 1)) {
            idx.faultyLines.push_back(n);
            continue;
        }
        const std::string_view tag = TrimSpaces(FieldText(line, fields[static_cast<std::size_t>(tagColumn - 1)]));
        if (tag.empty()) continue;  // skipped by every reader
        if (!HasField(fields, valueColumn - 1) ||
            !TextForms::IsNumeric(FieldText(line, fields[static_cast<std::size_t>(valueColumn - 1)]))) {
            idx.faultyLines.push_back(n);
            continue;
        }
        idx.linesByTag[std::string(tag)].emplace_back(l.date.minute.seconds(), n);
    }
    for (auto& [tag, lines] : idx.linesByTag) std::sort(lines.begin(), lines.end());
    return idx;
}

const ParsedDataFile::WideIndex& ParsedDataFile::Wide(long sourceColumn, long filterColumn) const {
    const auto key = std::make_pair(sourceColumn, filterColumn);
    if (auto it = wide_.find(key); it != wide_.end()) return it->second;
    WideIndex& idx = wide_[key];
    for (std::size_t i = layout_.headerRows; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        const auto n = static_cast<std::uint32_t>(i);
        if (l.date.kind != LineDate::Kind::Ok) {
            idx.faultyLines.push_back(n);
            continue;
        }
        const auto fields = Fields(i);
        if (!HasField(fields, sourceColumn - 1)) {
            idx.faultyLines.push_back(n);
            continue;
        }
        const std::string_view value = FieldText(LineText(i), fields[static_cast<std::size_t>(sourceColumn - 1)]);
        if (TrimSpaces(value).empty()) continue;  // blank values never count nor stop a file
        if (filterColumn >= 1 && !HasField(fields, filterColumn - 1)) {
            idx.faultyLines.push_back(n);
            continue;
        }
        idx.byMinute.emplace_back(l.date.minute.seconds(), n);
    }
    std::sort(idx.byMinute.begin(), idx.byMinute.end());
    idx.firstLineFrom.resize(idx.byMinute.size());
    std::uint32_t least = std::numeric_limits<std::uint32_t>::max();
    for (std::size_t k = idx.byMinute.size(); k-- > 0;) {
        least = std::min(least, idx.byMinute[k].second);
        idx.firstLineFrom[k] = least;
    }
    return idx;
}

// ---------------------------------------------------------------------------

ParsedFileCache::Lookup ParsedFileCache::Get(const std::string& path, const LineLayout& layout) {
    Lookup out;
    auto it = entries_.find(path);
    if (it != entries_.end()) {
        const auto stamp = DataFolder::StampOf(path);
        if (stamp && *stamp == it->second.file->Stamp() && it->second.file->Layout() == layout) {
            it->second.lastUse = ++clock_;
            out.status = DataFolder::ReadStatus::Ok;
            out.file = it->second.file;
            return out;
        }
        Drop(path);
    }
    DataFolder::ReadResult read = DataFolder::ReadWhole(path);
    out.status = read.status;
    out.error = read.error;
    if (read.status != DataFolder::ReadStatus::Ok) return out;
    ++parses_;
    std::shared_ptr<const ParsedDataFile> parsed = ParsedDataFile::Parse(std::move(read.content), layout, read.stamp);
    if (!parsed) {
        out.status = DataFolder::ReadStatus::Failed;
        out.error = "a line is too long";
        return out;
    }
    Entry e;
    e.file = parsed;
    e.bytes = parsed->MemoryBytes();
    e.lastUse = ++clock_;
    bytes_ += e.bytes;
    entries_.emplace(path, std::move(e));
    Evict(path);
    out.file = std::move(parsed);
    return out;
}

void ParsedFileCache::Clear() {
    entries_.clear();
    bytes_ = 0;
}

void ParsedFileCache::Drop(const std::string& path) {
    auto it = entries_.find(path);
    if (it == entries_.end()) return;
    bytes_ -= it->second.bytes;
    entries_.erase(it);
}

void ParsedFileCache::Evict(const std::string& keep) {
    while (bytes_ > budget_ && entries_.size() > 1) {
        auto victim = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->first == keep) continue;
            if (victim == entries_.end() || it->second.lastUse < victim->second.lastUse) victim = it;
        }
        if (victim == entries_.end()) return;
        bytes_ -= victim->second.bytes;
        entries_.erase(victim);
    }
}
