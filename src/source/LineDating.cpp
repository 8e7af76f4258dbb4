/*
 * Turns the configured date and time columns of a split data line into the line's minute, and
 * turns a failed result back into a message. ResolveDate does the work both for the one-off
 * ResolveLineDate and for the LineDater functor. LineDater keeps the last date (and time) text
 * together with its result, so lines that repeat those texts skip the parse. A failure carries
 * only a kind and, for RuntimeError, an error number. DateFaultText then re-examines the layout
 * and the fields to say which setting or column caused it.
 */
#include "source/LineDating.h"

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/SettingKeys.h"
#include "source/SourceReadSettings.h"

namespace {

// The error numbers a line date reports (LineDate::errorNumber).
constexpr auto kSubscriptOutOfRange = static_cast<std::uint8_t>(ZepErrors::SubscriptOutOfRange);
constexpr auto kTypeMismatch = static_cast<std::uint8_t>(ZepErrors::TypeMismatch);

// The minute stays default-constructed; only a Kind::Ok result carries a meaningful minute.
LineDate Failure(LineDate::Kind kind, std::uint8_t number = 0) {
    LineDate d;
    d.kind = kind;
    d.errorNumber = number;
    return d;
}

// The 0-based field index of a configured column, or nothing when the
// setting is not a number.
std::optional<long> FieldIndex(const std::string& column) {
    // Columns are configured 1-based, so "3" gives field index 2, and "0" gives -1, which HasField
    // then rejects.
    const auto n = WholeSetting(column);
    if (!n) return std::nullopt;
    return *n - 1;
}

// A negative index (from a configured column of 0 or less) counts as absent, as does one at or
// past the field count.
bool HasField(std::span<const FieldSpan> fields, long index) {
    return index >= 0 && static_cast<std::size_t>(index) < fields.size();
}

// Subtracts the seconds part, so 12:34:56 becomes 12:34:00 and all lines of one minute share a
// key.
DateTime ToMinute(DateTime t) { return t.addSeconds(-t.second()); }

// Lets LineDater pass its already converted columns and order without parsing the layout's column
// texts again for each line.
struct DateColumns {
    std::optional<long> date, time;
    std::optional<TextForms::DateOrder> order;
    explicit DateColumns(const LineLayout& layout)
        : date(FieldIndex(layout.dateCol)), time(FieldIndex(layout.timeCol)), order(layout.dateOrder) {}
    DateColumns(std::optional<long> d, std::optional<long> t, std::optional<TextForms::DateOrder> o)
        : date(d), time(t), order(o) {}
};

// The checks run in a fixed order that DateFaultText mirrors: one-column setting, date column and
// order, then (for two columns) the time column, field presence, and finally the parse.
LineDate ResolveDate(std::string_view line, std::span<const FieldSpan> fields, std::optional<bool> oneColumnSetting,
                     const DateColumns& cols) {
    if (!oneColumnSetting) return Failure(LineDate::Kind::RuntimeError, kTypeMismatch);
    const bool oneColumn = *oneColumnSetting;
    if (!cols.date || !cols.order) return Failure(LineDate::Kind::RuntimeError, kTypeMismatch);
    const TextForms::DateOrder order = *cols.order;
    if (oneColumn) {
        if (!HasField(fields, *cols.date)) return Failure(LineDate::Kind::RuntimeError, kSubscriptOutOfRange);
        const auto d = TextForms::ParseDate(FieldText(line, fields[static_cast<std::size_t>(*cols.date)]), order);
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
    // Each piece must also parse on its own through ParseDate with the same order, so a time field
    // is accepted only if ParseDate accepts the bare time text.
    if (!TextForms::ParseDate(date, order) || !TextForms::ParseDate(time, order)) {
        return Failure(LineDate::Kind::BadDateOrTime);
    }
    // Both pieces are valid on their own; the joined text may still be no
    // date (a date-and-time field joined to another one).
    std::string joined;
    joined.reserve(date.size() + 1 + time.size());
    joined.append(date).append(" ").append(time);
    const auto d = TextForms::ParseDate(joined, order);
    // A joined text that fails after both pieces passed is reported as a type mismatch rather than
    // BadDateOrTime, so DateFaultText says the two columns make no date/time.
    if (!d) return Failure(LineDate::Kind::RuntimeError, kTypeMismatch);
    LineDate r;
    r.minute = ToMinute(*d);
    return r;
}

}  // namespace

LineDate ResolveLineDate(std::string_view line, std::span<const FieldSpan> fields, const LineLayout& layout) {
    return ResolveDate(line, fields, layout.dateTimeOneColumn, DateColumns(layout));
}

// The layout's column texts are converted once here, not for each line.
LineDater::LineDater(const LineLayout& layout)
    : oneColumn_(layout.dateTimeOneColumn),
      date_(FieldIndex(layout.dateCol)),
      time_(FieldIndex(layout.timeCol)),
      order_(layout.dateOrder) {}

// One cache entry only: a line with different texts replaces it. The key texts are copied because
// the line views do not outlive the call. When the one-column setting is missing, or the date or
// time field is absent, nothing is cached and ResolveDate returns the failure.
LineDate LineDater::operator()(std::string_view line, std::span<const FieldSpan> fields) {
    // The result depends on the layout and on the texts of the date (and
    // time) fields alone, so an unchanged text gives the previous answer.
    if (oneColumn_ && date_ && HasField(fields, *date_)) {
        const std::string_view date = FieldText(line, fields[static_cast<std::size_t>(*date_)]);
        if (*oneColumn_) {
            // Failures are cached as well as successes, since the result depends only on the texts
            // and the layout.
            if (hasLast_ && date == lastDate_) return last_;
            last_ = ResolveDate(line, fields, oneColumn_, DateColumns(date_, time_, order_));
            lastDate_.assign(date);
            hasLast_ = true;
            return last_;
        }
        if (time_ && HasField(fields, *time_)) {
            const std::string_view time = FieldText(line, fields[static_cast<std::size_t>(*time_)]);
            if (hasLast_ && date == lastDate_ && time == lastTime_) return last_;
            last_ = ResolveDate(line, fields, oneColumn_, DateColumns(date_, time_, order_));
            lastDate_.assign(date);
            lastTime_.assign(time);
            hasLast_ = true;
            return last_;
        }
    }
    return ResolveDate(line, fields, oneColumn_, DateColumns(date_, time_, order_));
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
    // A missing one-column setting is treated as two columns here, giving the date text, a space,
    // and the time text; an absent field contributes an empty text.
    if (layout.dateTimeOneColumn.value_or(false)) return std::string(DateFieldText(line, fields, layout));
    return std::string(DateFieldText(line, fields, layout)) + " " + std::string(TimeFieldText(line, fields, layout));
}

std::string FieldCountText(std::size_t fields) {
    return "the line has " + std::to_string(fields) + (fields == 1 ? " field" : " fields");
}

// Expects the LineDate that ResolveDate gave for this same line and layout. BadDateTime and
// BadDateOrTime come only after the columns were found present, so those branches use d, t and the
// fields without checks.
std::string DateFaultText(std::string_view line, std::span<const FieldSpan> fields, const LineLayout& layout,
                          const LineDate& date) {
    const std::optional<long> d = FieldIndex(layout.dateCol);
    const std::optional<long> t = FieldIndex(layout.timeCol);
    const bool oneColumn = layout.dateTimeOneColumn.value_or(false);
    auto column = [](long index) { return std::to_string(index + 1); };
    switch (date.kind) {
        case LineDate::Kind::Ok:
            return std::string();
        case LineDate::Kind::BadDateTime:
            return "bad date/time in column " + column(*d);
        case LineDate::Kind::BadDateOrTime: {
            // BadDateOrTime follows only a set order, so this fallback merely unwraps the
            // optional.
            const auto order = layout.dateOrder.value_or(TextForms::DateOrder::MDY);
            const bool badDate = !TextForms::ParseDate(FieldText(line, fields[static_cast<std::size_t>(*d)]), order);
            const bool badTime = !TextForms::ParseDate(FieldText(line, fields[static_cast<std::size_t>(*t)]), order);
            if (badDate && badTime) return "bad date and time in columns " + column(*d) + " and " + column(*t);
            return badDate ? "bad date in column " + column(*d) : "bad time in column " + column(*t);
        }
        case LineDate::Kind::RuntimeError:
            break;
    }
    // For RuntimeError the settings are re-checked in ResolveDate's order, so the first failing
    // check names the cause; when every check passes, what remains is a joined text that is no
    // date.
    if (!layout.dateTimeOneColumn) return "the setting of date and time in one column is neither TRUE nor FALSE";
    if (!layout.dateOrder) return "the date order setting (" + Path(Key::DataDateOrder) + ") is not MDY, DMY or YMD";
    if (!d) return "the date column setting is not a number";
    if (!oneColumn && !t) return "the time column setting is not a number";
    if (!HasField(fields, *d)) {
        return "no column " + column(*d) + (oneColumn ? " for the date/time, " : " for the date, ") +
               FieldCountText(fields.size());
    }
    if (!oneColumn && !HasField(fields, *t)) {
        return "no column " + column(*t) + " for the time, " + FieldCountText(fields.size());
    }
    return "date in column " + column(*d) + " and time in column " + column(*t) + " make no date/time";
}
