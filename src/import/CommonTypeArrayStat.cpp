#include "import/CommonTypeArrayStat.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/ZEPLoggerTXT.h"
#include "import/StatisticTable.h"

namespace {

const LooseValue kEmpty;

// The value as a number when it is one or a text that reads as one.
inline std::optional<double> NumericOf(const LooseValue& v) {
    if (v.isDouble()) return v.asDouble();
    if (v.isInteger()) return static_cast<double>(v.asInteger());
    if (v.isText()) return TextForms::ParseNumber(v.text());
    return std::nullopt;
}

inline bool IsBlankText(const LooseValue& v) { return v.isText() && TextForms::Trim(v.text()).empty(); }

inline bool IsEmptyText(const LooseValue& v) { return v.isEmpty() || (v.isText() && v.text().empty()); }

// A setting that is used as a number. A broken one only fails when a row
// actually needs it, so that a slot it never touches still gets its value.
struct NumberSetting {
    enum class Kind { None, Number, Bad } kind = Kind::None;
    double value = 0;
    long errorNumber = 0;
    std::string errorText;

    bool set() const { return kind != Kind::None; }
    double get() const {
        if (kind == Kind::Bad) throw ZepError(errorNumber, errorText);
        return value;
    }
    static NumberSetting Number(double v) {
        NumberSetting s;
        s.kind = Kind::Number;
        s.value = v;
        return s;
    }
    static NumberSetting Bad(long number, std::string text) {
        NumberSetting s;
        s.kind = Kind::Bad;
        s.errorNumber = number;
        s.errorText = std::move(text);
        return s;
    }
};

// Range limits: left blank (Null, Empty, blank text) they limit nothing.
NumberSetting RangeLimit(const LooseValue& v, const char* what) {
    if (v.isNull() || v.isEmpty() || IsBlankText(v)) return {};
    if (auto n = NumericOf(v)) return NumberSetting::Number(*n);
    return NumberSetting::Bad(13, std::string("Type mismatch: the ") + what + " '" + v.toText() + "' is not a number");
}

NumberSetting FilterComparand(const LooseValue& v) {
    if (v.isEmpty()) return NumberSetting::Number(0);
    if (v.isNull()) return NumberSetting::Bad(94, "Invalid use of Null: the filter value is null");
    if (auto n = NumericOf(v)) return NumberSetting::Number(*n);
    return NumberSetting::Bad(13, "Type mismatch: the filter value '" + v.toText() + "' is not a number");
}

enum class FilterOperator { Equal, Less, LessOrEqual, Greater, GreaterOrEqual, NotEqual, CyclesTo, Unknown };

FilterOperator ParseFilterOperator(const LooseValue& op) {
    const std::string s = TextForms::Upper(op.toText());
    if (s == "=") return FilterOperator::Equal;
    if (s == "<") return FilterOperator::Less;
    if (s == "<=") return FilterOperator::LessOrEqual;
    if (s == ">") return FilterOperator::Greater;
    if (s == ">=") return FilterOperator::GreaterOrEqual;
    if (s == "<>") return FilterOperator::NotEqual;
    if (s == "CYCLESTO") return FilterOperator::CyclesTo;
    return FilterOperator::Unknown;
}

// A filter value against the comparand, for the operators that look at the row alone.
inline bool Compares(FilterOperator op, double f, double comparand) {
    switch (op) {
        case FilterOperator::Equal:
            return f == comparand;
        case FilterOperator::Less:
            return f < comparand;
        case FilterOperator::LessOrEqual:
            return f <= comparand;
        case FilterOperator::Greater:
            return f > comparand;
        case FilterOperator::GreaterOrEqual:
            return f >= comparand;
        case FilterOperator::NotEqual:
            return f != comparand;
        case FilterOperator::CyclesTo:
        case FilterOperator::Unknown:
            break;
    }
    return false;
}

// The statistic of the numeric pass; null for a name it does not give.
const StatisticInfo* NumericStatistic(const std::string& name) {
    const StatisticInfo* s = FindStatistic(name);
    return s && s->numeric ? s : nullptr;
}

// The threshold of a "TIME" statistic: the number between the first "(" and
// the first ")", when the "(" comes after the four letters of "TIME".
double ParseStatisticArgument(const std::string& s) {
    const size_t p = s.find('(');
    const size_t q = s.find(')');
    if (p == std::string::npos || q == std::string::npos) return 0;
    if (p < 4 || q <= p) return 0;
    return TextForms::ParseNumber(std::string_view(s).substr(p + 1, q - p - 1)).value_or(0);
}

bool StartsWithTime(const std::string& s) { return s.compare(0, 4, "TIME") == 0; }

}  // namespace

// Everything a pass needs from the settings, worked out once per pass
// instead of once per row.
struct CommonTypeArrayStat::PassSettings {
    std::string statName;                 // as logged and looked up ("TIMEGT(7.5)" -> "TIMEGT")
    const StatisticInfo* stat = nullptr;  // null when the numeric pass does not give it
    double threshold = 0;
    NumberSetting low;
    NumberSetting high;
    bool filterOn = false;
    FilterOperator op = FilterOperator::Unknown;
    NumberSetting comparand;
    enum class DeadBandRule { None, Number, Never } deadBandRule = DeadBandRule::None;
    double deadBand = 0;
    bool countsThreshold = false;  // only the "TIME" statistics use the counts
    bool logSamples = false;       // level 8: each sample
    bool logTotals = false;        // level 9: the totals after each sample
};

CommonTypeArrayStat::CommonTypeArrayStat(ZEPLoggerTXT* log) : log_(log) {}

void CommonTypeArrayStat::SourceStatistic(std::string_view v) {
    sourceStatistic_ = TextForms::Upper(v);
    prepared_.reset();
}

bool CommonTypeArrayStat::Logs(int level) const {
    return log_ != nullptr && log_->Enabled() && level <= log_->Verbosity();
}

// A view, so that a fixed line costs nothing when the log does not take it.
void CommonTypeArrayStat::Write(std::string_view text, int level) const {
    if (Logs(level)) log_->WriteLog(std::string(text), level);
}

bool CommonTypeArrayStat::FilterOn() const {
    // A column number is as good a tag as a name.
    return (filterTag_.isText() && !filterTag_.text().empty()) || filterTag_.isNumber();
}

void CommonTypeArrayStat::Init() {
    rows_.clear();  // keeps the capacity: the next slot appends without allocating
    borrowed_ = {};
    totals_ = {};
    text_ = {};
}

void CommonTypeArrayStat::AddRecords(std::span<const TagFilterRow> rows) {
    if (rows.empty()) return;
    if (rows_.empty() && !borrowed_.data() && !Logs(8) &&
        rows.size() < static_cast<size_t>(std::numeric_limits<std::int32_t>::max())) {
        // Read where they are: a null source counts as empty and the filter
        // value is looked at only while the filter is on, null again as
        // empty, just as AddRecord would have stored them.
        borrowed_ = rows;
        return;
    }
    for (const TagFilterRow& r : rows) AddRecord(r.TimeStamp, r.SourceValue, r.FilterValue);
}

// Rows added after rows read in place: the engine's own list takes them all.
void CommonTypeArrayStat::CopyBorrowedRows() {
    const std::span<const TagFilterRow> rows = borrowed_;
    borrowed_ = {};
    const bool filterOn = FilterOn();
    rows_.reserve(rows.size() + 1);
    for (const TagFilterRow& r : rows) {
        rows_.emplace_back(r.TimeStamp, r.SourceValue.isNull() ? kEmpty : r.SourceValue,
                           (filterOn && !r.FilterValue.isNull()) ? r.FilterValue : kEmpty);
    }
}

bool CommonTypeArrayStat::AddRecord(DateTime timeStamp, const LooseValue& sourceValue, const LooseValue& filterValue) {
    if (borrowed_.data()) CopyBorrowedRows();
    try {
        if (Logs(8)) Write("Adding element to array", 8);
        const LooseValue& source = sourceValue.isNull() ? kEmpty : sourceValue;
        const LooseValue& filter = (FilterOn() && !filterValue.isNull()) ? filterValue : kEmpty;
        if (Logs(8)) {
            Write("Elements added to array: " + TextForms::SystemDateTime(timeStamp) + ", " + source.toText() + ", " +
                      filter.toText(),
                  8);
        }
        if (rows_.size() >= static_cast<size_t>(std::numeric_limits<std::int32_t>::max())) {
            throw ZepError(ZepErrors::Overflow, "Overflow");  // row numbers are 32-bit
        }
        rows_.emplace_back(timeStamp, source, filter);
    } catch (const ZepError& e) {
        Write("Unexpected error occured in CommonTypeArrayStat.AddRecord() : " + e.text(), 8);
        return false;
    } catch (const std::bad_alloc&) {
        Write("Unexpected error occured in CommonTypeArrayStat.AddRecord() : 7 - Out of memory", 8);
        return false;
    } catch (const std::exception& e) {
        Write(std::string("Unexpected error occured in CommonTypeArrayStat.AddRecord() : 51 - ") + e.what(), 8);
        return false;
    }
    try {
        if (Logs(8)) Write("Data Array now has: " + std::to_string(rows_.size()) + " element(s)", 8);
    } catch (const std::exception&) {
        // The row is in; a log line that cannot be built changes nothing.
    }
    return true;
}

const CommonTypeArrayStat::PassSettings& CommonTypeArrayStat::PrepareSettings() const {
    if (!prepared_) prepared_ = std::make_shared<PassSettings>(WorkOutSettings());
    PassSettings& ps = *prepared_;
    ps.logSamples = Logs(8);
    ps.logTotals = Logs(9);
    return ps;
}

CommonTypeArrayStat::PassSettings CommonTypeArrayStat::WorkOutSettings() const {
    PassSettings ps;
    ps.statName = sourceStatistic_;
    if (StartsWithTime(ps.statName)) {
        ps.threshold = ParseStatisticArgument(ps.statName);
        ps.statName.resize(std::min<size_t>(ps.statName.size(), 6));
    }
    ps.stat = NumericStatistic(ps.statName);
    ps.countsThreshold = ps.stat && ps.stat->threshold;
    ps.low = RangeLimit(lowRange_, "low range limit");
    ps.high = RangeLimit(highRange_, "high range limit");
    ps.filterOn = FilterOn();
    if (ps.filterOn) {
        ps.op = ParseFilterOperator(filterOp_);
        ps.comparand = FilterComparand(filterValue_);
    }
    // Empty text is what a variable gets when nobody filled its dead band in:
    // it means no dead band, like Null.
    if (deadBand_.isNull() || deadBand_.isEmpty() || IsBlankText(deadBand_)) {
        ps.deadBandRule = PassSettings::DeadBandRule::None;
    } else if (auto n = NumericOf(deadBand_)) {
        ps.deadBandRule = PassSettings::DeadBandRule::Number;
        ps.deadBand = *n;
    } else {
        ps.deadBandRule = PassSettings::DeadBandRule::Never;
    }
    return ps;
}

bool CommonTypeArrayStat::RowPassesLimitsAndFilter(std::size_t index, const std::optional<double>& source,
                                                   const PassSettings& ps) const {
    if (source) {
        if (ps.low.set() && ps.low.get() > *source) return false;
        if (ps.high.set() && *source > ps.high.get()) return false;
    }
    if (!ps.filterOn) return true;

    const std::span<const TagFilterRow> rows = Data();
    const std::optional<double> f = NumericOf(rows[index].FilterValue);
    if (!f) return false;
    switch (ps.op) {
        case FilterOperator::Equal:
        case FilterOperator::Less:
        case FilterOperator::LessOrEqual:
        case FilterOperator::Greater:
        case FilterOperator::GreaterOrEqual:
        case FilterOperator::NotEqual:
            return Compares(ps.op, *f, ps.comparand.get());
        case FilterOperator::CyclesTo: {
            // Kept only on the row where the filter tag has just changed to the
            // value. Before the first row the filter tag counts as 0; an empty
            // filter value also counts as 0, a non-numeric one as different.
            const double target = ps.comparand.get();
            if (*f != target) return false;
            if (index == 0) return target != 0;
            const LooseValue& prev = rows[index - 1].FilterValue;
            if (prev.isEmpty() || prev.isNull()) return target != 0;  // null: a row read in place
            const std::optional<double> p = NumericOf(prev);
            return !p || *p != target;
        }
        case FilterOperator::Unknown:
            return false;
    }
    return false;
}

// ---- numeric statistics ----------------------------------------------------

LooseValue CommonTypeArrayStat::ReturnStatNumericValue() {
    LooseValue result = LooseValue::null();
    Write("Begin parsing cached array", 7);
    const PassSettings& ps = PrepareSettings();
    ParseNumericArray(ps);
    LogStatState(7);
    result = ComputeNumericStatistic(ps);
    if (Logs(7)) Write("Value to return: " + result.toText(), 7);
    return result;
}

// Folds one accepted sample into the running totals.
inline void CommonTypeArrayStat::Accumulate(Totals& t, double v, const PassSettings& ps) {
    ++t.samples;
    if (t.samples == 1) {
        t.first = t.last = t.minimum = t.maximum = v;
        t.inventory = t.aboveThreshold = t.belowThreshold = t.atThreshold = 0;
    } else {
        if (v > t.maximum) t.maximum = v;
        if (v < t.minimum) t.minimum = v;
    }
    t.sum += v;
    if (t.last > v) {
        const bool counts = ps.deadBandRule == PassSettings::DeadBandRule::None ||
                            (ps.deadBandRule == PassSettings::DeadBandRule::Number && (t.last - v) > ps.deadBand);
        if (counts) t.inventory += v;
    }
    if (ps.countsThreshold) {
        if (v == ps.threshold) t.atThreshold += 1;
        if (v > ps.threshold) t.aboveThreshold += 1;
        if (v < ps.threshold) t.belowThreshold += 1;
    }
    t.last = v;
}

void CommonTypeArrayStat::ParseNumericArray(const PassSettings& ps) {
    // Each pass starts from zero, so a second call does not count twice.
    totals_ = {};
    const std::span<const TagFilterRow> rows = Data();
    const size_t n = rows.size();
    if (!ps.low.set() && !ps.high.set() && !ps.filterOn && !ps.logSamples && !ps.logTotals) {
        // No limit, no filter, nothing to log: every numeric row is a sample.
        Totals t;
        for (size_t i = 0; i < n; ++i) {
            const LooseValue& source = rows[i].SourceValue;
            if (source.isDouble()) {
                Accumulate(t, source.asDouble(), ps);
            } else if (const std::optional<double> number = NumericOf(source)) {
                Accumulate(t, *number, ps);
            }
        }
        totals_ = t;
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        const std::optional<double> source = NumericOf(rows[i].SourceValue);
        if (!RowPassesLimitsAndFilter(i, source, ps)) continue;
        if (!source) continue;
        AddNumericValue(*source, ps);
    }
}

void CommonTypeArrayStat::AddNumericValue(double v, const PassSettings& ps) {
    if (ps.logSamples) Write("Current value from array: " + TextForms::NumberText(v), 8);
    Accumulate(totals_, v, ps);
    if (ps.logTotals) LogRunningTotals(9);
}

LooseValue CommonTypeArrayStat::ComputeNumericStatistic(const PassSettings& ps) const {
    const Totals& t = totals_;
    if (Logs(8)) {
        Write("Getting value for stat: " + ps.statName + " for " + std::to_string(t.samples) + " number of samples.",
              8);
    }
    LooseValue result = LooseValue::null();
    if (t.samples > 0 && !ps.stat) {
        Write("Statistic not supported: " + ps.statName, 1);
    } else if (t.samples > 0) {
        switch (ps.stat->statistic) {
            case Statistic::Average:
                result = t.sum / t.samples;
                break;
            case Statistic::Total:
                result = t.sum;
                break;
            case Statistic::Minimum:
                result = t.minimum;
                break;
            case Statistic::Maximum:
                result = t.maximum;
                break;
            case Statistic::First:
                result = t.first;
                break;
            case Statistic::Last:
                result = t.last;
                break;
            case Statistic::Diff: {
                double d = t.last - t.first;
                if (d < 0) {
                    // The meter rolled over: it counts up to the next power of ten
                    // above its first reading.
                    if (!(t.first > 0))
                        throw ZepError(ZepErrors::InvalidArgument, "Invalid procedure call or argument");
                    const double digits = std::log(t.first) / std::log(10.0);
                    const double k = TextForms::RoundHalfEven(digits + 0.5);
                    d = std::pow(10.0, k) - t.first + t.last;
                }
                result = d;
                break;
            }
            case Statistic::Range:
                result = std::fabs(t.maximum - t.minimum);
                break;
            case Statistic::TimeGT:
                result = t.aboveThreshold;
                break;
            case Statistic::TimeLT:
                result = t.belowThreshold;
                break;
            case Statistic::TimeEQ:
                result = t.atThreshold;
                break;
            case Statistic::Inventory:
                result = t.inventory;
                break;
            case Statistic::Count:
                result = t.samples;
                break;
            case Statistic::MinTime:
            case Statistic::MaxTime:
                break;  // text only: NumericStatistic gives no row of these
        }
    }
    // A number too large for a double is an error, never a value to store.
    if (result.isDouble() && !std::isfinite(result.asDouble())) throw ZepError(ZepErrors::Overflow, "Overflow");
    if (Logs(8)) Write("Value to return is: " + result.toText(), 8);
    return result;
}

// What ComputeNumericStatistic reads of the totals, statistic by statistic.
std::uint32_t CommonTypeArrayStat::TotalsReadBy(std::string_view sourceStatistic) {
    std::string name = TextForms::Upper(sourceStatistic);
    if (StartsWithTime(name)) name.resize(std::min<size_t>(name.size(), 6));
    const auto stat = NumericStatistic(name);
    if (!stat) return 0;  // samples only: no value
    switch (stat->statistic) {
        case Statistic::Average:
        case Statistic::Total:
            return kSum;
        case Statistic::Minimum:
            return kMinimum;
        case Statistic::Maximum:
            return kMaximum;
        case Statistic::First:
            return kFirst;
        case Statistic::Last:
            return kLast;
        case Statistic::Diff:
            return kFirst | kLast;
        case Statistic::Range:
            return kMinimum | kMaximum;
        case Statistic::TimeGT:
            return kAboveThreshold;
        case Statistic::TimeLT:
            return kBelowThreshold;
        case Statistic::TimeEQ:
            return kAtThreshold;
        case Statistic::Inventory:
            return kInventory;
        case Statistic::Count:
        case Statistic::MinTime:
        case Statistic::MaxTime:
            return 0;
    }
    return kEveryField;
}

// ---- samples folded by the caller ---------------------------------------------

namespace {

void AppendBits(std::string& key, double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    key.append(reinterpret_cast<const char*>(&bits), sizeof bits);
}

void AppendSetting(std::string& key, const NumberSetting& s) {
    key += static_cast<char>('0' + static_cast<int>(s.kind));
    AppendBits(key, s.kind == NumberSetting::Kind::Number ? s.value : 0.0);
}

// `v` where it is a drop from `last`, else +0 (which leaves a sum as it
// is): picked with a mask, as the data would make a branch unpredictable.
inline double DropOrZero(double last, double v) {
    const std::uint64_t mask = std::uint64_t{0} - static_cast<std::uint64_t>(last > v);
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) & mask);
}

}  // namespace

CommonTypeArrayStat::SampleFold::SampleFold(const CommonTypeArrayStat& engine)
    : ps_(std::make_shared<const PassSettings>(engine.PrepareSettings())) {}

bool CommonTypeArrayStat::SampleFold::Usable() const {
    const PassSettings& ps = *ps_;
    if (ps.logSamples || ps.logTotals) return false;
    if (ps.low.kind == NumberSetting::Kind::Bad || ps.high.kind == NumberSetting::Kind::Bad) return false;
    if (ps.filterOn) {
        if (ps.comparand.kind == NumberSetting::Kind::Bad) return false;
        if (ps.op == FilterOperator::CyclesTo) return false;
    }
    return true;
}

std::string CommonTypeArrayStat::SampleFold::Key() const {
    const PassSettings& ps = *ps_;
    std::string key;
    AppendSetting(key, ps.low);
    AppendSetting(key, ps.high);
    key += ps.filterOn ? 'F' : '-';
    if (ps.filterOn) {
        key += static_cast<char>('0' + static_cast<int>(ps.op));
        AppendSetting(key, ps.comparand);
    }
    key += static_cast<char>('0' + static_cast<int>(ps.deadBandRule));
    AppendBits(key, ps.deadBandRule == PassSettings::DeadBandRule::Number ? ps.deadBand : 0.0);
    key += ps.countsThreshold ? 'T' : '-';
    AppendBits(key, ps.countsThreshold ? ps.threshold : 0.0);
    return key;
}

void CommonTypeArrayStat::SampleFold::Add(Totals& t, double v, const std::optional<double>& filter) const {
    const PassSettings& ps = *ps_;
    // As RowPassesLimitsAndFilter and ParseNumericArray take a numeric row.
    if (ps.low.set() && ps.low.get() > v) return;
    if (ps.high.set() && v > ps.high.get()) return;
    if (ps.filterOn && (!filter || !Compares(ps.op, *filter, ps.comparand.get()))) return;
    Accumulate(t, v, ps);
}

void CommonTypeArrayStat::SampleFold::AddNumbers(Totals& t, std::span<const double> values) const {
    const PassSettings& ps = *ps_;
    if (ps.filterOn) return;  // without a filter value no row passes the filter
    const bool low = ps.low.set();
    const bool high = ps.high.set();
    if (!low && !high && !ps.countsThreshold && ps.deadBandRule == PassSettings::DeadBandRule::None) {
        // Every number is a sample and every drop counts: the running totals
        // in registers, without a branch the data decide (sums in the same
        // order as a pass, so the same to the last bit).
        std::size_t i = 0;
        for (; t.samples == 0 && i < values.size(); ++i) {
            if (values[i] == values[i]) Accumulate(t, values[i], ps);
        }
        std::int32_t samples = t.samples;
        double sum = t.sum, minimum = t.minimum, maximum = t.maximum, inventory = t.inventory, last = t.last;
        for (; i < values.size(); ++i) {
            const double v = values[i];
            if (v != v) continue;
            ++samples;
            maximum = v > maximum ? v : maximum;
            minimum = v < minimum ? v : minimum;
            sum += v;
            inventory += DropOrZero(last, v);
            last = v;
        }
        t.samples = samples;
        t.sum = sum;
        t.minimum = minimum;
        t.maximum = maximum;
        t.inventory = inventory;
        t.last = last;
        return;
    }
    const double lowLimit = low ? ps.low.get() : 0;
    const double highLimit = high ? ps.high.get() : 0;
    for (const double v : values) {
        if (v != v) continue;
        if (low && lowLimit > v) continue;
        if (high && v > highLimit) continue;
        Accumulate(t, v, ps);
    }
}

LooseValue CommonTypeArrayStat::ReturnStatNumericValue(const Totals& folded) {
    Write("Begin parsing cached array", 7);
    const PassSettings& ps = PrepareSettings();
    totals_ = folded;
    LogStatState(7);
    LooseValue result = ComputeNumericStatistic(ps);
    if (Logs(7)) Write("Value to return: " + result.toText(), 7);
    return result;
}

// ---- text statistics -------------------------------------------------------

LooseValue CommonTypeArrayStat::ReturnStatTextValue() {
    LooseValue result = LooseValue::null();
    Write("Begin parsing cached array", 7);
    const PassSettings& ps = PrepareSettings();
    ParseTextArray(ps);
    result = ComputeTextStatistic();
    if (Logs(7)) Write("Value to return: " + result.toText(), 7);
    return result;
}

void CommonTypeArrayStat::ParseTextArray(const PassSettings& ps) {
    text_ = {};
    const std::span<const TagFilterRow> rows = Data();
    const size_t n = rows.size();
    for (size_t i = 0; i < n; ++i) {
        // A null source (only in rows read in place) is an empty one.
        const LooseValue& source = rows[i].SourceValue.isNull() ? kEmpty : rows[i].SourceValue;
        const std::optional<double> number = NumericOf(source);
        if (!RowPassesLimitsAndFilter(i, number, ps)) continue;
        if (IsEmptyText(source)) continue;
        AddTextValue(static_cast<std::int32_t>(i), number);
    }
}

void CommonTypeArrayStat::AddTextValue(std::int32_t index, const std::optional<double>& number) {
    const TagFilterRow& row = Data()[static_cast<size_t>(index)];
    if (Logs(8)) {
        Write("Current value from array: " + row.SourceValue.toText() +
                  ", date: " + TextForms::SystemDateTime(row.TimeStamp),
              8);
    }
    TextState& s = text_;
    ++s.count;
    if (s.count == 1) {
        s.firstRow = s.lastRow = index;
        s.maximumNumber = s.minimumNumber = number;
        s.timeOfMaximum = s.timeOfMinimum = row.TimeStamp;
        return;
    }
    s.lastRow = index;
    if (!number) return;
    // Ties keep the earlier time; a first sample that is not a number leaves
    // nothing to compare with, so both times stay on it.
    if (s.maximumNumber && *number > *s.maximumNumber) {
        s.maximumNumber = number;
        s.timeOfMaximum = row.TimeStamp;
    }
    if (s.minimumNumber && *number < *s.minimumNumber) {
        s.minimumNumber = number;
        s.timeOfMinimum = row.TimeStamp;
    }
}

LooseValue CommonTypeArrayStat::ComputeTextStatistic() const {
    const std::string& s = sourceStatistic_;
    const TextState& t = text_;
    if (Logs(8)) {
        Write("Getting value for stat: " + s + " for " + std::to_string(t.count) + " number of samples.", 8);
    }
    LooseValue result = LooseValue::null();
    const StatisticInfo* stat = FindStatistic(s);
    if (t.count >= 1 && !(stat && stat->text)) {
        Write("Unsupported Text Statistic " + s, 0);
    } else if (t.count >= 1) {
        switch (stat->statistic) {
            case Statistic::First:
                result = Data()[static_cast<size_t>(t.firstRow)].SourceValue.toText();
                break;
            case Statistic::Last:
                result = Data()[static_cast<size_t>(t.lastRow)].SourceValue.toText();
                break;
            case Statistic::Count:
                result = t.count;
                break;
            case Statistic::MaxTime:
                result = TextForms::DisplayDate(t.timeOfMaximum);
                break;
            case Statistic::MinTime:
                result = TextForms::DisplayDate(t.timeOfMinimum);
                break;
            default:
                break;  // the text pass gives only the statistics above
        }
    }
    if (Logs(8)) Write("WhatTextValue to return is: " + result.toText(), 8);
    return result;
}

// ---- state dump ------------------------------------------------------------

void CommonTypeArrayStat::LogRunningTotals(int level) const {
    const Totals& t = totals_;
    Write("Last known running totals:", level);
    Write("1. -- Sum: " + TextForms::NumberText(t.sum) + ", Number of Samples: " + std::to_string(t.samples), level);
    Write("2. -- First: " + TextForms::NumberText(t.first) + ", Last: " + TextForms::NumberText(t.last), level);
    Write("3. -- Max: " + TextForms::NumberText(t.maximum) + ", Min: " + TextForms::NumberText(t.minimum), level);
}

void CommonTypeArrayStat::LogStatState(int level) const {
    if (!Logs(level)) return;
    // A line that cannot be built is left out; the dump never fails its caller.
    auto line = [&](auto&& build) {
        try {
            Write(build(), level);
        } catch (const std::exception&) {
        }
    };
    line([&] { return std::string("1. KorvVelm Parameters submitted:"); });
    line([&] {
        return "2. -- Start Date: " + TextForms::SystemDateTime(startDate_) +
               ", End Date: " + TextForms::SystemDateTime(endDate_);
    });
    line([&] { return "3. -- Source tag: " + sourceTag_ + ", Source statistic: " + sourceStatistic_; });
    line([&] {
        return "4. -- Filter Data tag: " + filterTag_.toText() + ", Filter Operator: " + filterOp_.toText() +
               ", Filter value: " + filterValue_.toText();
    });
    line([&] {
        return "5. -- Filter High Range: " + highRange_.toText() + ", Low Range: " + lowRange_.toText() +
               ", Deadband: " + deadBand_.toText();
    });

    try {
        LogRunningTotals(level);
    } catch (const std::exception&) {
    }

    line([&] { return std::string("Array:"); });
    const std::span<const TagFilterRow> rows = Data();
    if (rows.empty()) {
        line([&] { return std::string("1. No values loaded into array"); });
        return;
    }
    const bool withFilter = FilterOn();
    auto rowLine = [&](size_t number, const TagFilterRow& row) {
        std::string s = std::to_string(number) + "\t Date/time: \t" + TextForms::SystemDateTime(row.TimeStamp) +
                        "\t, Source Value: \t" + row.SourceValue.toText();
        if (withFilter) s += "\t, Filter Value: \t" + row.FilterValue.toText();
        return s;
    };
    for (size_t i = 0; i < rows.size(); ++i) line([&] { return rowLine(i + 1, rows[i]); });
    // The list always ends with one empty row, and the dump shows it.
    const TagFilterRow emptyRow{};
    line([&] { return rowLine(rows.size() + 1, emptyRow); });
}
