// Data-file parsing: the line splitter, the wide and narrow line parsers, and
// a slot request served from parsed files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/ConfigurationKeys.h"
#include "foundation/ProcessWide.h"
#include "platform/Clock.h"
#include "source/CsvLineParsing.h"
#include "source/CustomSource.h"

namespace {

// Builds a wide data line with the date and time in two fields and then `columns` numbers ending
// in ".25". Minute 600 gives "03/15/2024,10:00:17", and its first value is 100 + 4200 % 900 = 700,
// so "700.25". Every value falls between 100.25 and 999.25.
std::string WideLine(int minute, int columns) {
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "03/15/2024,%02d:%02d:17", minute / 60 % 24, minute % 60);
    std::string line = stamp;
    for (int c = 0; c < columns; ++c) line += "," + std::to_string(100 + (minute * 7 + c) % 900) + ".25";
    return line;
}

// Builds a narrow line of date-time, tag and value, with the date and time in one field. Minute 61
// with tag 7 gives "03/15/2024 01:01:17,TAG007,61.5".
std::string NarrowLine(int minute, int tag) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "03/15/2024 %02d:%02d:17,TAG%03d,%d.5", minute / 60 % 24, minute % 60, tag,
                  minute % 500);
    return buf;
}

// Gives each benchmark its own ProcessWide with every key defined, the source-file removal and
// archive steps off, and the column layout that matches the lines built above: time in column 2
// for wide, date and time in one column for narrow.
struct Process {
    explicit Process(bool wide) : pw(SystemClock::instance()) {
        DefineAllKeys(pw.gConfiguration, SystemClock::instance().Now());
        pw.gConfiguration.setItem("X27350\\SOURCE_DATA_FORMAT", wide ? "WIDE" : "NARROW");
        pw.gConfiguration.setItem("X27350\\REMOVE_SOURCEFILE", "FALSE");
        pw.gConfiguration.setItem("X27350\\ARCHIVE", "FALSE");
        if (wide) {
            pw.gConfiguration.setItem("X27350\\DATA\\TIME_COL", "2");
        } else {
            pw.gConfiguration.setItem("X27350\\DATA\\DATETIMEONECOLUMN", "TRUE");
        }
    }
    ProcessWide pw;
};

// The argument is the number of value columns. The line is built once, outside the timed loop.
void BM_SplitCsvFields(benchmark::State& state) {
    const std::string line = WideLine(600, static_cast<int>(state.range(0)));
    std::vector<FieldSpan> fields;
    for (auto _ : state) {
        // Cleared before each split so every call starts from an empty vector while reusing its
        // capacity.
        fields.clear();
        benchmark::DoNotOptimize(SplitCsvFields(line, ',', fields));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_SplitCsvFields)->Arg(10)->Arg(100);

void BM_ParseCSV01(benchmark::State& state) {
    const std::string line = WideLine(600, static_cast<int>(state.range(0)));
    std::vector<std::string> values;
    for (auto _ : state) benchmark::DoNotOptimize(ParseCSV01(line, values, ","));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_ParseCSV01)->Arg(10)->Arg(100);

// One line per call, settings read for every line as the parser does.
void BM_BuildDataArrayWide(benchmark::State& state) {
    // The wide parser reads its settings from this process for every line, so the cost of reading
    // them is part of each iteration.
    Process p(true);
    CustomSource source(p.pw);
    // The window covers all of 03/15, so every generated minute falls inside it.
    source.StartDate(DateTime::fromParts(2024, 3, 15));
    source.enddate(DateTime::fromParts(2024, 3, 16));
    std::vector<std::string> lines;
    // One line per minute of the day, 20 values each; `i` walks through them and wraps after 1440.
    for (int m = 0; m < 1440; ++m) lines.push_back(WideLine(m, 20));
    size_t i = 0;
    for (auto _ : state) {
        bool stop = false, ok = false;
        // 7 and 9 are passed as the source and filter columns. `stop` and `ok` are reset before
        // every call.
        source.BuildDataArrayWide(lines[i++ % lines.size()], 7, 9, stop, ok);
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_BuildDataArrayWide);

void BM_BuildDataArrayNarrow(benchmark::State& state) {
    Process p(false);
    CustomSource source(p.pw);
    VariableReadSettings read;
    read.sourceTag = "TAG007";
    read.filterTag = "TAG003";
    source.VariableSettings(read);
    source.StartDate(DateTime::fromParts(2024, 3, 15));
    source.enddate(DateTime::fromParts(2024, 3, 16));
    std::vector<std::string> lines;
    // Tags run TAG000 to TAG009 in turn, so each of the source and filter tags turns up on every
    // tenth line.
    for (int m = 0; m < 1440; ++m) lines.push_back(NarrowLine(m, m % 10));
    size_t i = 0;
    for (auto _ : state) {
        bool ok = false;
        source.BuildDataArrayNarrow(lines[i++ % lines.size()], 2, 3, ok);
        benchmark::DoNotOptimize(ok);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_BuildDataArrayNarrow);

// An hourly slot request without a cache fill over a day of minute data in
// a file already parsed: the reader rebuilds the array for the slot.
void BM_SlotRequestFromParsedFile(benchmark::State& state) {
    // Argument 1 selects the wide file and 0 the narrow one.
    const bool wide = state.range(0) == 1;
    const std::string dir = (std::filesystem::temp_directory_path() / "x27350-bench-source").string();
    std::filesystem::create_directories(dir);
    {
        // The stream lives in its own block, so the file is flushed and closed before the source
        // reads it.
        std::ofstream f(dir + "/day.csv", std::ios::trunc);
        if (wide) {
            f << "Date,Time";
            for (int c = 0; c < 50; ++c) f << ",TAG" << c;
            f << "\n";
            for (int m = 0; m < 1440; ++m) f << WideLine(m, 50) << "\n";
        } else {
            f << "DateTime,Tag,Value\n";
            for (int m = 0; m < 1440; ++m) {
                for (int t = 0; t < 50; ++t) f << NarrowLine(m, t) << "\n";
            }
        }
    }
    Process p(wide);
    p.pw.gConfiguration.setItem("X27350\\SOURCE_DATA_PATH", dir);
    CustomSource source(p.pw);
    VariableReadSettings read;
    read.sourceStatistic = "AVERAGE";
    // The wide header names its columns TAG0 to TAG49 without padding, while narrow lines carry
    // three-digit tags.
    read.sourceTag = wide ? "TAG7" : "TAG007";
    source.VariableSettings(read);
    source.Validate();
    const DateTime day = DateTime::fromParts(2024, 3, 15);
    int hour = 0;
    for (auto _ : state) {
        // Each iteration asks for the next one-hour slot of the day and wraps after hour 23, whose
        // slot ends at midnight of the next day.
        source.StartDate(day.addMinutes(60 * hour));
        source.enddate(day.addMinutes(60 * hour + 60));
        hour = (hour + 1) % 24;
        bool err = false;
        benchmark::DoNotOptimize(source.GetDoubleResult(err));
    }
    state.SetLabel(wide ? "wide, 1440 lines x 50 tags" : "narrow, 72000 lines");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SlotRequestFromParsedFile)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
