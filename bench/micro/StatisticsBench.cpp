// The statistics pass for one daily slot of minute data: Init, 1440
// AddRecord calls and one result, as the CSV source runs it per variable and
// slot.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "foundation/ZEPLoggerTXT.h"
#include "import/CommonTypeArrayStat.h"
#include "import/TagFilterRow.h"
#include "platform/Clock.h"

namespace {

constexpr int kMinutes = 1440;

std::vector<TagFilterRow> FlowDay() {
    std::vector<TagFilterRow> rows;
    const DateTime day = DateTime::fromParts(2024, 3, 15);
    for (int m = 0; m < kMinutes; ++m) {
        const double flow = 120.0 + 35.0 * std::sin(m / 90.0) + (m % 7) * 0.125;
        const double pumpRunning = (m / 45) % 2;  // on and off every 45 minutes
        rows.push_back({day.addMinutes(m), flow, pumpRunning});
    }
    return rows;
}

// A totaliser that rolls over from 99999 to 0 around noon.
std::vector<TagFilterRow> MeterDay() {
    std::vector<TagFilterRow> rows;
    const DateTime day = DateTime::fromParts(2024, 3, 15);
    double reading = 99000.0;
    for (int m = 0; m < kMinutes; ++m) {
        reading += 1.375;
        if (reading >= 100000.0) reading -= 100000.0;
        rows.push_back({day.addMinutes(m), reading, LooseValue()});
    }
    return rows;
}

// A tank level that fills slowly and is drawn down in steps.
std::vector<TagFilterRow> TankDay() {
    std::vector<TagFilterRow> rows;
    const DateTime day = DateTime::fromParts(2024, 3, 15);
    double level = 50.0;
    for (int m = 0; m < kMinutes; ++m) {
        level += (m % 30 == 29) ? -12.5 : 0.25 + (m % 3) * 0.5;
        rows.push_back({day.addMinutes(m), level, LooseValue()});
    }
    return rows;
}

struct Setup {
    const char* statistic;
    LooseValue deadBand = LooseValue::null();
    bool filtered = false;
    const char* filterOp = ">=";
};

void RunSlot(benchmark::State& state, const std::vector<TagFilterRow>& rows, const Setup& setup, bool text,
             ZEPLoggerTXT* log = nullptr) {
    CommonTypeArrayStat engine(log);
    engine.SourceTag("FT101");
    engine.SourceStatistic(setup.statistic);
    engine.HighRangeFilter(LooseValue::null());
    engine.LowRangeFilter(LooseValue::null());
    engine.DeadBand(setup.deadBand);
    if (setup.filtered) {
        engine.FilterTag("P101_RUN");
        engine.FilterOp(setup.filterOp);
        engine.FilterValue(1.0);
    }
    for (auto _ : state) {
        engine.Init();
        for (const TagFilterRow& r : rows) engine.AddRecord(r.TimeStamp, r.SourceValue, r.FilterValue);
        LooseValue v = text ? engine.ReturnStatTextValue() : engine.ReturnStatNumericValue();
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows.size()));
}

void BM_Average(benchmark::State& state) { RunSlot(state, FlowDay(), {"AVERAGE"}, false); }
void BM_Total(benchmark::State& state) { RunSlot(state, FlowDay(), {"TOTAL"}, false); }
void BM_DiffRollOver(benchmark::State& state) { RunSlot(state, MeterDay(), {"DIFF"}, false); }
void BM_InventoryDeadBand(benchmark::State& state) { RunSlot(state, TankDay(), {"INVENTORY", 2.5}, false); }
void BM_FilteredAverage(benchmark::State& state) {
    RunSlot(state, FlowDay(), {"AVERAGE", LooseValue::null(), true, ">="}, false);
}
void BM_FilteredCyclesTo(benchmark::State& state) {
    RunSlot(state, FlowDay(), {"COUNT", LooseValue::null(), true, "CYCLESTO"}, false);
}
void BM_TimeAboveThreshold(benchmark::State& state) { RunSlot(state, FlowDay(), {"TIMEGT(140)"}, false); }
void BM_TextMaxTime(benchmark::State& state) { RunSlot(state, FlowDay(), {"MAXTIME"}, true); }

// An open session log at an ordinary verbosity: the per-row messages are of
// levels 7 to 9 and must cost nothing when they are not written.
void BM_AverageWithQuietLog(benchmark::State& state) {
    ZEPLoggerTXT log(SystemClock::instance());
    log.Enabled(true);
    log.Verbosity(5);
    RunSlot(state, FlowDay(), {"AVERAGE"}, false, &log);
}

// The pass alone over rows already loaded (a second call starts from zero).
void BM_AveragePassOnly(benchmark::State& state) {
    const std::vector<TagFilterRow> rows = FlowDay();
    CommonTypeArrayStat engine;
    engine.SourceStatistic("AVERAGE");
    engine.Init();
    for (const TagFilterRow& r : rows) engine.AddRecord(r.TimeStamp, r.SourceValue, r.FilterValue);
    for (auto _ : state) {
        LooseValue v = engine.ReturnStatNumericValue();
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows.size()));
}

}  // namespace

BENCHMARK(BM_Average);
BENCHMARK(BM_Total);
BENCHMARK(BM_DiffRollOver);
BENCHMARK(BM_InventoryDeadBand);
BENCHMARK(BM_FilteredAverage);
BENCHMARK(BM_FilteredCyclesTo);
BENCHMARK(BM_TimeAboveThreshold);
BENCHMARK(BM_TextMaxTime);
BENCHMARK(BM_AverageWithQuietLog);
BENCHMARK(BM_AveragePassOnly);
