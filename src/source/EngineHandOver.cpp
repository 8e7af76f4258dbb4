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

void EngineHandOver::Create(ZEPLoggerTXT* log) {
    engine_ = std::make_unique<CommonTypeArrayStat>(log);
    applied_.reset();
}

void EngineHandOver::Reset() {
    engine_.reset();
    applied_.reset();
}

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

LooseValue EngineHandOver::ValueFromTotals(const SourceQuery& query, const CommonTypeArrayStat::Totals& totals) {
    ConfigureEngine(query);
    engine_->Init();
    return engine_->ReturnStatNumericValue(totals);
}

// The slots of a variable ask with the same settings, window after window:
// only the window is set again.
void EngineHandOver::ConfigureEngine(const SourceQuery& query) {
    if (applied_ && static_cast<const VariableReadSettings&>(*applied_) == query) {
        engine_->StartDate(query.startDate);
        engine_->enddate(query.endDate);
        return;
    }
    applied_.reset();
    ApplyQuery(*engine_, query);
    applied_ = query;
}

CommonTypeArrayStat::SampleFold EngineHandOver::SampleFoldOf(const SourceQuery& query) {
    CommonTypeArrayStat engine;
    ApplyQuery(engine, query);
    return CommonTypeArrayStat::SampleFold(engine);
}

void EngineHandOver::ApplyQuery(CommonTypeArrayStat& e, const SourceQuery& q) {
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

namespace {

// Visits the window's records in the order the engine takes them: `onRun`
// with a run of the sorted array, or of a data array in time order, when
// every record of it is taken (handed over in place); otherwise `onRow` with
// each record taken. A numeric statistic takes numbers, numeric texts and
// empty values only. An array out of time order (files listed out of time
// order) is searched through a time index, and its window records are
// visited in array order.
template <class OnRun, class OnRow>
void VisitWindow(bool numeric, DateTime from, DateTime to, SourceDataArray& array, bool sorted, OnRun onRun,
                 OnRow onRow) {
    auto passes = [numeric](const TagFilterRow& r) {
        return !numeric || r.SourceValue.isDouble() || r.SourceValue.isEmpty() || r.SourceValue.isNumeric();
    };
    auto visitRun = [&](const std::vector<TagFilterRow>& rows) {
        const std::span<const TagFilterRow> run = SourceDataArray::RunBetween(rows, from, to);
        if (std::all_of(run.begin(), run.end(), passes)) {
            onRun(run);
            return;
        }
        for (const TagFilterRow& r : run)
            if (passes(r)) onRow(r);
    };
    if (sorted) {
        visitRun(array.SortedRows());
    } else if (array.InTimeOrder()) {
        visitRun(array.Rows());
    } else {
        for (const std::int32_t p : array.WindowPositions(from, to)) {
            const TagFilterRow& r = array.Rows()[static_cast<std::size_t>(p)];
            if (passes(r)) onRow(r);
        }
    }
}

}  // namespace

std::size_t EngineHandOver::LoadRecords(bool numeric, DateTime from, DateTime to, SourceDataArray& array, bool sorted) {
    CommonTypeArrayStat& e = *engine_;
    e.Init();
    std::size_t handed = 0;
    VisitWindow(
        numeric, from, to, array, sorted,
        [&](std::span<const TagFilterRow> run) {
            e.AddRecords(run);
            handed += run.size();
        },
        [&](const TagFilterRow& r) {
            e.AddRecord(r.TimeStamp, r.SourceValue, r.FilterValue);
            ++handed;
        });
    return handed;
}

std::vector<TagFilterRow> EngineHandOver::WindowRecords(bool numeric, DateTime from, DateTime to,
                                                        SourceDataArray& array, bool sorted) {
    std::vector<TagFilterRow> records;
    VisitWindow(
        numeric, from, to, array, sorted,
        [&](std::span<const TagFilterRow> run) { records.insert(records.end(), run.begin(), run.end()); },
        [&](const TagFilterRow& r) { records.push_back(r); });
    return records;
}
