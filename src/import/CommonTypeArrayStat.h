#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"
#include "base/LooseValue.h"
#include "import/TagFilterRow.h"

class ZEPLoggerTXT;

// Reduces the samples of one variable in one time slot to one statistic.
//
// Use per slot: set the ten settings, Init(), AddRecord() for every row of the
// slot window (the engine never looks at row dates itself), then one call of
// ReturnStatNumericValue() or ReturnStatTextValue().
//
// The engine keeps its own list of the rows it was given. The list behaves as
// if it always ended with one empty row (dumps show it); that row can never be
// a sample, so it is not stored.
class CommonTypeArrayStat {
    struct PassSettings;

public:
    // `log` may be null: the engine then writes nothing.
    explicit CommonTypeArrayStat(ZEPLoggerTXT* log = nullptr);

    // ---- settings (Init leaves them alone) ----------------------------------
    void StartDate(DateTime v) { startDate_ = v; }
    DateTime StartDate() const { return startDate_; }
    void enddate(DateTime v) { endDate_ = v; }
    DateTime enddate() const { return endDate_; }
    void SourceTag(std::string v) { sourceTag_ = std::move(v); }
    const std::string& SourceTag() const { return sourceTag_; }
    // Stored upper-cased.
    void SourceStatistic(std::string_view v);
    const std::string& SourceStatistic() const { return sourceStatistic_; }
    // A non-empty text (or a column number) switches the filter on.
    void FilterTag(LooseValue v) {
        filterTag_ = std::move(v);
        prepared_.reset();
    }
    const LooseValue& FilterTag() const { return filterTag_; }
    // "=", "<", "<=", ">", ">=", "<>" or "CYCLESTO", compared upper-cased.
    void FilterOp(LooseValue v) {
        filterOp_ = std::move(v);
        prepared_.reset();
    }
    const LooseValue& FilterOp() const { return filterOp_; }
    // What the filter tag is compared with, used as a number.
    void FilterValue(LooseValue v) {
        filterValue_ = std::move(v);
        prepared_.reset();
    }
    const LooseValue& FilterValue() const { return filterValue_; }
    // Range limits: Null, Empty or blank text mean no limit; a number or
    // numeric text is the limit; any other text is a broken setting.
    void HighRangeFilter(LooseValue v) {
        highRange_ = std::move(v);
        prepared_.reset();
    }
    const LooseValue& HighRangeFilter() const { return highRange_; }
    void LowRangeFilter(LooseValue v) {
        lowRange_ = std::move(v);
        prepared_.reset();
    }
    const LooseValue& LowRangeFilter() const { return lowRange_; }
    // A drop must exceed it to count for "INVENTORY". Null, Empty or blank
    // text mean no dead band; a number or numeric text is the dead band; any
    // other text never lets a drop count.
    void DeadBand(LooseValue v) {
        deadBand_ = std::move(v);
        prepared_.reset();
    }
    const LooseValue& DeadBand() const { return deadBand_; }

    // ---- one slot ---------------------------------------------------------
    // Empties the row list and resets the running totals and the text state.
    void Init();
    // Appends a row. A null source value is stored as empty; the filter value
    // is kept only while the filter is on and it is not null. False (and a
    // log line) on an unexpected error; the row is then not added.
    bool AddRecord(DateTime timeStamp, const LooseValue& sourceValue, const LooseValue& filterValue);
    // The same as AddRecord for each row in turn. Without the detail log
    // (level 8) the rows are not copied: the engine reads them where they are
    // until the next Init, so they must stay in place and unchanged until then.
    void AddRecords(std::span<const TagFilterRow> rows);

    // One pass over the rows. Numeric statistics give a double, "COUNT" a
    // 32-bit count; Null when no sample was accepted or the statistic is not
    // supported. Throws ZepError when a setting cannot be used as a number
    // (a range limit or filter value that is not numeric text) or a meter
    // roll-over has no logarithm (first value <= 0): the slot has no value.
    LooseValue ReturnStatNumericValue();
    // "FIRST", "LAST" (texts), "COUNT" (32-bit count), "MAXTIME", "MINTIME"
    // ("mm/dd/yyyy hh:mm:ss" of the sample); Null otherwise. Throws as above.
    LooseValue ReturnStatTextValue();

    // ---- samples folded by the caller ---------------------------------------
    // The running totals of a pass: every numeric statistic is read from them.
    struct Totals {
        double sum = 0;
        std::int32_t samples = 0;
        double first = 0;
        double last = 0;
        double minimum = 0;
        double maximum = 0;
        double inventory = 0;
        double aboveThreshold = 0;
        double belowThreshold = 0;
        double atThreshold = 0;
    };

    // For a caller that visits the rows itself and folds the samples of many
    // slots, or of several statistics over one slot, in one visit: the same
    // limits, filter and running totals as a pass over those rows, from the
    // settings the engine has when it is made.
    class SampleFold {
    public:
        explicit SampleFold(const CommonTypeArrayStat& engine);
        // False where folding cannot stand in for a pass: a setting a row may
        // need is no number (the pass throws on it), the filter looks at the
        // row before (CYCLESTO), or the log takes every sample.
        bool Usable() const;
        // What the totals depend on besides the rows (limits, filter,
        // dead band, threshold), in a form that compares exactly: two engines
        // with the same key fold the same rows into the same totals.
        std::string Key() const;
        // A row of the window whose source is the number `v`, with its filter
        // value as a number when it is one (in time order, as a pass takes them).
        void Add(Totals& t, double v, const std::optional<double>& filter) const;
        // Rows in time order whose sources are the numbers of `values`, NaN
        // standing for a row without a number (passed over) and no row having
        // a filter value.
        void AddNumbers(Totals& t, std::span<const double> values) const;

    private:
        std::shared_ptr<const PassSettings> ps_;
    };
    // The numeric statistic from totals folded outside the engine, as
    // ReturnStatNumericValue gives it from a pass over the same rows.
    LooseValue ReturnStatNumericValue(const Totals& folded);
    // The fields of Totals besides `samples` (which every statistic reads), as bits.
    enum TotalsField : std::uint32_t {
        kSum = 1u << 0,
        kFirst = 1u << 1,
        kLast = 1u << 2,
        kMinimum = 1u << 3,
        kMaximum = 1u << 4,
        kInventory = 1u << 5,
        kAboveThreshold = 1u << 6,
        kBelowThreshold = 1u << 7,
        kAtThreshold = 1u << 8,
        kEveryField = (1u << 9) - 1,
    };
    // The fields of the totals that ReturnStatNumericValue reads for a
    // source statistic (as the setting gives it); the others may be anything.
    static std::uint32_t TotalsReadBy(std::string_view sourceStatistic);

    // Writes settings, running totals and the row list at `level`.
    void LogStatState(int level) const;

    // Number of rows added since Init (the trailing empty row not counted).
    std::int32_t ElementCount() const { return static_cast<std::int32_t>(Data().size()); }
    std::span<const TagFilterRow> Rows() const { return Data(); }

private:
    struct TextState {
        std::int32_t count = 0;
        // Rows of the first and last accepted samples; their text is made
        // only when asked for, so that a pass does not build one per sample.
        std::int32_t firstRow = -1;
        std::int32_t lastRow = -1;
        // Only numbers move the maximum and minimum; a first sample that is
        // not a number leaves them unset.
        std::optional<double> maximumNumber;
        std::optional<double> minimumNumber;
        DateTime timeOfMaximum;
        DateTime timeOfMinimum;
    };
    // The settings of this pass, valid until a setting changes.
    const PassSettings& PrepareSettings() const;
    PassSettings WorkOutSettings() const;
    bool RowPassesLimitsAndFilter(std::size_t index, const std::optional<double>& source, const PassSettings& ps) const;
    void ParseNumericArray(const PassSettings& ps);
    void AddNumericValue(double v, const PassSettings& ps);
    static void Accumulate(Totals& t, double v, const PassSettings& ps);
    LooseValue ComputeNumericStatistic(const PassSettings& ps) const;
    void ParseTextArray(const PassSettings& ps);
    void AddTextValue(std::int32_t index, const std::optional<double>& number);
    LooseValue ComputeTextStatistic() const;
    void LogRunningTotals(int level) const;

    bool FilterOn() const;
    // The rows added since Init: the engine's own list, or rows handed over in place.
    std::span<const TagFilterRow> Data() const {
        return borrowed_.data() ? borrowed_ : std::span<const TagFilterRow>(rows_);
    }
    void CopyBorrowedRows();
    bool Logs(int level) const;
    void Write(std::string_view text, int level) const;

    ZEPLoggerTXT* log_;

    DateTime startDate_;
    DateTime endDate_;
    std::string sourceTag_;
    std::string sourceStatistic_;
    LooseValue filterTag_;
    LooseValue filterOp_;
    LooseValue filterValue_;
    LooseValue highRange_;
    LooseValue lowRange_;
    LooseValue deadBand_;
    // What a pass takes from the settings above (its log levels aside),
    // worked out at the first pass after one of them changed: the slots of
    // a variable come one after the other with the same settings.
    mutable std::shared_ptr<PassSettings> prepared_;

    std::vector<TagFilterRow> rows_;
    std::span<const TagFilterRow> borrowed_;  // rows read in place; then rows_ is empty
    Totals totals_;
    TextState text_;
};
