#include "source/EngineHandOver.h"

#include <algorithm>
#include <span>
#include <stdexcept>

#include "base/TextForms.h"
#include "import/CommonTypeArrayStat.h"
#include "source/CsvLineParsing.h"
#include "source/SourceDataArray.h"

EngineHandOver::EngineHandOver() = default;
EngineHandOver::~EngineHandOver() = default;

void EngineHandOver::Create(ZEPLoggerTXT* log) { engine_ = std::make_unique<CommonTypeArrayStat>(log); }

void EngineHandOver::Reset() { engine_.reset(); }

LooseValue EngineHandOver::GetValue(bool numeric, const SourceQuery& query, SourceDataArray& array, bool sorted) {
    ConfigureEngine(query);
    const std::size_t handed = LoadRecords(numeric, query.startDate, query.endDate, array, sorted);
    // The engine drops a record it cannot store (memory running out) with a
    // line in its log only; a statistic over part of the window is no value.
    if (static_cast<std::size_t>(engine_->ElementCount()) != handed) {
        throw std::runtime_error("the statistics engine took " + std::to_string(engine_->ElementCount()) + " of " +
                                 std::to_string(handed) + " records");
    }
    if (numeric) return engine_->ReturnStatNumericValue();
    const std::string text = engine_->ReturnStatTextValue().toText();
    if (TrimSpaces(text).empty()) return LooseValue::null();
    return LooseValue(text);
}

void EngineHandOver::ConfigureEngine(const SourceQuery& q) {
    CommonTypeArrayStat& e = *engine_;
    e.DeadBand(q.deadBand);
    e.StartDate(q.startDate);
    e.enddate(q.endDate);
    e.FilterOp(LooseValue(q.filterOp));
    e.FilterTag(LooseValue(q.filterTag));
    if (const auto n = TextForms::ParseNumber(q.filterValue))
        e.FilterValue(LooseValue(*n));
    else
        e.FilterValue(LooseValue(q.filterValue));
    e.HighRangeFilter(q.highRange);
    e.LowRangeFilter(q.lowRange);
    e.SourceTag(q.sourceTag);
    e.SourceStatistic(q.sourceStatistic);
}

// Hands the window's records to the engine, in array order. The sorted
// array and a data array in time order hold them as one run, handed over in
// place; otherwise the data array is searched through a time index, and its
// window records are handed on in array order, every one of them (reading
// order need not be time order when files are listed out of time order).
std::size_t EngineHandOver::LoadRecords(bool numeric, DateTime from, DateTime to, SourceDataArray& array, bool sorted) {
    CommonTypeArrayStat& e = *engine_;
    e.Init();
    std::size_t handed = 0;
    auto passes = [&](const TagFilterRow& r) {
        return !numeric || r.SourceValue.isDouble() || r.SourceValue.isEmpty() || r.SourceValue.isNumeric();
    };
    auto pass = [&](const TagFilterRow& r) {
        if (!passes(r)) return;
        e.AddRecord(r.TimeStamp, r.SourceValue, r.FilterValue);
        ++handed;
    };
    auto passRun = [&](const std::vector<TagFilterRow>& rows) {
        const std::span<const TagFilterRow> run = SourceDataArray::RunBetween(rows, from, to);
        if (std::all_of(run.begin(), run.end(), passes)) {
            e.AddRecords(run);
            handed += run.size();
            return;
        }
        for (const TagFilterRow& r : run) pass(r);
    };
    if (sorted) {
        passRun(array.SortedRows());
    } else if (array.InTimeOrder()) {
        passRun(array.Rows());
    } else {
        for (const std::int32_t p : array.WindowPositions(from, to)) pass(array.Rows()[static_cast<std::size_t>(p)]);
    }
    return handed;
}
