#include "source/ParsedFileCache.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "base/TextForms.h"
#include "source/DecodedDataFile.h"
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
    DateColumns(std::optional<long> d, std::optional<long> t) : date(d), time(t) {}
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

LineDater::LineDater(const LineLayout& layout)
    : oneColumn_(layout.dateTimeOneColumn), date_(FieldIndex(layout.dateCol)), time_(FieldIndex(layout.timeCol)) {}

LineDate LineDater::operator()(std::string_view line, std::span<const FieldSpan> fields) {
    // The result depends on the layout and on the texts of the date (and
    // time) fields alone, so an unchanged text gives the previous answer.
    if (oneColumn_ && date_ && HasField(fields, *date_)) {
        const std::string_view date = FieldText(line, fields[static_cast<std::size_t>(*date_)]);
        if (*oneColumn_) {
            if (hasLast_ && date == lastDate_) return last_;
            last_ = ResolveDate(line, fields, oneColumn_, DateColumns(date_, time_));
            lastDate_.assign(date);
            hasLast_ = true;
            return last_;
        }
        if (time_ && HasField(fields, *time_)) {
            const std::string_view time = FieldText(line, fields[static_cast<std::size_t>(*time_)]);
            if (hasLast_ && date == lastDate_ && time == lastTime_) return last_;
            last_ = ResolveDate(line, fields, oneColumn_, DateColumns(date_, time_));
            lastDate_.assign(date);
            lastTime_.assign(time);
            hasLast_ = true;
            return last_;
        }
    }
    return ResolveDate(line, fields, oneColumn_, DateColumns(date_, time_));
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
    LineDater dater(layout);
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
            line.date = dater(lineText, std::span<const FieldSpan>(f->fields_).subspan(first, line.fieldCount));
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
    Insert(path, std::move(e));
    out.file = std::move(parsed);
    return out;
}

ParsedFileCache::DecodedLookup ParsedFileCache::GetDecoded(const std::string& path, const DecodeSpec& spec) {
    DecodedLookup out;
    // Kept apart from the text entry of the same path (a path never starts with a NUL).
    const std::string key = std::string(1, '\0') + path;
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        const auto stamp = DataFolder::StampOf(path);
        if (stamp && *stamp == it->second.decoded->Stamp() && it->second.decoded->Spec() == spec) {
            it->second.lastUse = ++clock_;
            out.status = DataFolder::ReadStatus::Ok;
            out.file = it->second.decoded;
            return out;
        }
        Drop(key);
    }
    DataFolder::ReadResult read = DataFolder::ReadWhole(path);
    out.status = read.status;
    out.error = read.error;
    if (read.status != DataFolder::ReadStatus::Ok) return out;
    ++parses_;
    std::shared_ptr<const DecodedDataFile> decoded = DecodedDataFile::Decode(read.content, spec, read.stamp);
    if (!decoded) return out;  // Ok without a file: read the text instead
    Entry e;
    e.decoded = decoded;
    e.bytes = decoded->MemoryBytes();
    Insert(key, std::move(e));
    out.file = std::move(decoded);
    return out;
}

void ParsedFileCache::Insert(const std::string& key, Entry e) {
    e.lastUse = ++clock_;
    bytes_ += e.bytes;
    entries_.emplace(key, std::move(e));
    Evict(key);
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
