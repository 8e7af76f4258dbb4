// Reads planned for a facility are folded in one pass over the data files;
// every request must still get exactly the value, the messages and the run
// report that the read of its own data array gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "source/CustomSource.h"
#include "source/SourceFixture.h"

namespace {

struct Variable {
    std::string tag;
    std::string statistic;
    std::string filterTag;
    std::string filterOp;
    std::string filterValue;
    LooseValue low = LooseValue::null();
    LooseValue high = LooseValue::null();
    LooseValue deadBand = LooseValue::null();
    int slotMinutes = 60;
};

Variable Var(const char* tag, const char* statistic, int slotMinutes = 60) {
    Variable v;
    v.tag = tag;
    v.statistic = statistic;
    v.slotMinutes = slotMinutes;
    return v;
}

struct Outcome {
    std::vector<LooseValue> values;
    std::vector<std::string> what;  // the variable and window of each value
    std::vector<std::string> activity;
    std::int32_t filesFound = 0;
    std::int32_t filesRead = 0;
    std::int32_t filesLeftAlone = 0;
    bool planned = false;
};

struct PlannedReads : SourceFixture {
    PlannedReads() {
        Set("X27350\\DATA\\DATE_COL", "1");
        Set("X27350\\DATA\\TIME_COL", "2");
        Set("X27350\\SOURCE_DATA_FORMAT", "WIDE");
        pw.gLog.Verbosity(3);
    }

    const DateTime day = At(2024, 3, 15);

    // Two days of wide files, one a day, a line a minute (some minutes
    // missing), with blank cells, and with text and numeric-text cells in
    // the tag columns unless `numbersOnly` (then only column Txt has text).
    void WriteWide(std::mt19937& rng, bool numbersOnly = false, int firstDay = 15) {
        for (int d = 0; d < 2; ++d) {
            std::string text = "Date,Time,A,B,F,Txt\n";
            for (int m = 0; m < 24 * 60; m += 1 + (std::uniform_int_distribution<int>(0, 9)(rng) == 0)) {
                const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
                char line[160];
                const std::string a = kind < 5                   ? ""
                                      : kind < 8 && !numbersOnly ? "\"12.5\""
                                                                 : std::to_string((kind * 37) % 101 - 20);
                const std::string b = kind % 9 == 0 && !numbersOnly ? "n/a" : std::to_string((kind * 13) % 50) + ".25";
                std::snprintf(line, sizeof line, "03/%02d/2024,%02d:%02d:00,%s,%s,%d,%s\n", firstDay + d, m / 60,
                              m % 60, a.c_str(), b.c_str(), kind % 3, kind % 2 ? "on" : "off");
                text += line;
            }
            Write("d" + std::to_string(firstDay + d) + ".csv", text);
        }
    }

    void WriteNarrow(std::mt19937& rng) {
        for (int d = 0; d < 2; ++d) {
            std::string text = "DateTime,Tag,Value\n";
            for (int m = 0; m < 24 * 60; m += 1 + (std::uniform_int_distribution<int>(0, 9)(rng) == 0)) {
                for (const char* tag : {"A", "B", "F"}) {
                    const int kind = std::uniform_int_distribution<int>(0, 99)(rng);
                    if (kind < 4) continue;  // a tag without a line this minute
                    char line[96];
                    std::snprintf(line, sizeof line, "03/%02d/2024 %02d:%02d:00,%s,%d.5\n", 15 + d, m / 60, m % 60, tag,
                                  (kind * 29) % 83 - 10);
                    text += line;
                }
            }
            Write("n" + std::to_string(15 + d) + ".csv", text);
        }
    }

    void UseNarrow() {
        Set("X27350\\SOURCE_DATA_FORMAT", "NARROW");
        Set("X27350\\DATA\\DATETIMEONECOLUMN", "TRUE");
        Set("X27350\\DATA\\TAG_COL", "2");
        Set("X27350\\DATA\\RESULT_COL", "3");
    }

    static std::vector<std::pair<DateTime, DateTime>> Windows(DateTime from, DateTime to, int minutes) {
        std::vector<std::pair<DateTime, DateTime>> w;
        for (DateTime s = from; s < to; s = s.addMinutes(minutes)) w.emplace_back(s, s.addMinutes(minutes));
        return w;
    }

    static PlannedRead ReadOf(const Variable& v, DateTime from, DateTime to) {
        PlannedRead r;
        r.sourceTag = v.tag;
        r.sourceStatistic = v.statistic;
        r.filterTag = v.filterTag;
        r.filterOp = v.filterOp;
        r.filterValue = v.filterValue;
        r.highRange = v.high;
        r.lowRange = v.low;
        r.deadBand = v.deadBand;
        r.windows = Windows(from, to, v.slotMinutes);
        return r;
    }

    // The facility's variables as the import run reads them: told ahead
    // (`plan`) or not, each variable with or without a cache fill, slot by
    // slot. `between` runs after the plan and before the first variable.
    Outcome Import(const std::vector<Variable>& vars, bool plan, bool cacheFill, unsigned threads = 2,
                   const std::function<void()>& between = {}) {
        activity.lines.clear();
        Outcome out;
        CustomSource s(pw);
        s.ReadThreads(threads);
        s.KeepFileIndex(indexFile);
        const DateTime from = day.addMinutes(30);
        const DateTime to = day.addMinutes(2 * 24 * 60 - 90);
        s.PrepareForNextFacility(0, 0, 0);
        if (plan) {
            std::vector<PlannedRead> reads;
            reads.reserve(vars.size());
            for (const Variable& v : vars) reads.push_back(ReadOf(v, from, to));
            s.PlanReads(reads);
            out.planned = s.Planned();
        }
        if (between) between();
        for (const Variable& v : vars) {
            s.PrepareForNextVariable();
            s.VariableSettings(ReadOf(v, from, to));
            if (!s.Validate()) continue;
            bool err = false;
            if (cacheFill) {
                // The fill's window ends before the last slot does.
                s.StartDate(from);
                s.enddate(to.addMinutes(-20));
                out.values.push_back(LooseValue(s.CacheFill(err) ? "filled" : "no data"));
                out.what.push_back(v.tag + " " + v.statistic + " fill");
            }
            for (const auto& [a, b] : Windows(from, to, v.slotMinutes)) {
                s.StartDate(a);
                s.enddate(b);
                out.values.push_back(s.GetDoubleResult(err));
                out.what.push_back(v.tag + " " + v.statistic + " " + v.filterTag + v.filterOp + v.filterValue + " " +
                                   TextForms::SystemDateTime(a) + " - " + TextForms::SystemDateTime(b));
                if (err) {
                    out.values.push_back(LooseValue("error"));
                    out.what.push_back("error");
                }
            }
        }
        const SourceRunReport report = s.TakeRunReport();
        out.filesFound = report.filesFound;
        out.filesRead = report.filesRead;
        out.filesLeftAlone = report.filesLeftAlone;
        out.activity = activity.lines;
        s.HoldLastRunDate();  // the facility's end: the index is written
        return out;
    }

    // With a name, the reads keep the index of the data files there.
    std::string indexFile;

    void ExpectSame(const Outcome& planned, const Outcome& plain, const std::string& what) {
        ASSERT_EQ(planned.values.size(), plain.values.size()) << what;
        for (std::size_t i = 0; i < plain.values.size(); ++i) {
            EXPECT_TRUE(planned.values[i] == plain.values[i])
                << what << " value " << i << " (" << plain.what[i] << "): " << planned.values[i].toText() << " vs "
                << plain.values[i].toText();
        }
        EXPECT_EQ(planned.activity, plain.activity) << what;
        EXPECT_EQ(planned.filesFound, plain.filesFound) << what;
        EXPECT_EQ(planned.filesRead, plain.filesRead) << what;
    }

    static std::vector<Variable> RandomVariables(std::mt19937& rng, bool wide) {
        const char* stats[] = {"AVERAGE", "TOTAL", "MINIMUM",    "MAXIMUM",     "FIRST",     "LAST",     "RANGE",
                               "COUNT",   "DIFF",  "TIMEGT(20)", "TIMELT(5.5)", "TIMEEQ(0)", "INVENTORY"};
        const char* ops[] = {"=", "<", "<=", ">", ">=", "<>", "??"};
        std::vector<Variable> vars;
        for (int i = 0; i < 24; ++i) {
            Variable v;
            const int k = std::uniform_int_distribution<int>(0, 999)(rng);
            v.tag = wide ? (k % 3 == 0 ? "a" : k % 3 == 1 ? "B" : "Txt") : (k % 2 ? "A" : "B");
            v.statistic = stats[k % 13];
            v.slotMinutes = k % 4 == 0 ? 24 * 60 : k % 4 == 1 ? 15 : 60;
            if (wide && k % 5 == 0) {
                v.filterTag = "F";
                v.filterOp = ops[(k / 5) % 7];
                v.filterValue = std::to_string(k % 3);
            }
            if (k % 7 == 0) v.low = LooseValue(5.0);
            if (k % 11 == 0) v.high = LooseValue("40");
            if (k % 6 == 0) v.deadBand = LooseValue(k % 12 == 0 ? 3.0 : 0.0);
            vars.push_back(v);
        }
        return vars;
    }
};

}  // namespace

TEST_F(PlannedReads, RandomVariablesGetTheValuesOfTheirOwnReads) {
    for (const bool wide : {true, false}) {
        if (!wide) UseNarrow();
        for (unsigned seed = 1; seed <= 4; ++seed) {
            std::mt19937 rng(seed);
            if (wide)
                WriteWide(rng, seed % 2 == 0);
            else
                WriteNarrow(rng);
            const std::vector<Variable> vars = RandomVariables(rng, wide);
            for (const bool fill : {false, true}) {
                const std::string what =
                    std::string(wide ? "wide" : "narrow") + " seed " + std::to_string(seed) + (fill ? " fill" : "");
                const Outcome plain = Import(vars, false, fill);
                for (const unsigned threads : {1u, 2u}) {
                    const Outcome planned = Import(vars, true, fill, threads);
                    EXPECT_TRUE(planned.planned) << what;
                    ExpectSame(planned, plain, what + " threads " + std::to_string(threads));
                }
            }
        }
        for (const char* name : {"d15.csv", "d16.csv", "n15.csv", "n16.csv"}) std::remove(data.file(name).c_str());
    }
}

// Data the one pass cannot answer exactly are read as usual, with the same
// values and reports.
TEST_F(PlannedReads, DataThePassCannotFoldAreReadAsUsual) {
    const std::vector<Variable> vars = {Var("A", "AVERAGE"), Var("A", "TOTAL"), Var("B", "MAXIMUM"), Var("A", "COUNT")};
    struct Case {
        const char* what;
        std::function<void(PlannedReads&)> change;
        bool planned;
    };
    const std::vector<Case> cases = {
        {"a minute met twice",
         [](PlannedReads& t) { t.Write("z.csv", "Date,Time,A,B,F,Txt\n03/16/2024,10:00:00,1000,2,1,x\n"); }, false},
        {"a broken line",
         [](PlannedReads& t) {
             t.Write("z.csv", "Date,Time,A,B,F,Txt\n03/17/2024,bad,1,2,1,x\n03/17/2024,00:01:00,5,2,1,x\n");
         },
         false},
        {"a file without tag B", [](PlannedReads& t) { t.Write("z.csv", "Date,Time,A,F\n03/17/2024,00:00:00,5,1\n"); },
         false},
        {"a file of the next day",
         [](PlannedReads& t) { t.Write("z.csv", "Date,Time,A,B\n03/17/2024,00:00:00,5,7\n"); }, true},
    };
    for (const Case& c : cases) {
        std::mt19937 rng(7);
        WriteWide(rng);
        c.change(*this);
        for (const bool fill : {false, true}) {
            const Outcome plain = Import(vars, false, fill);
            const Outcome planned = Import(vars, true, fill);
            EXPECT_EQ(planned.planned, c.planned) << c.what;
            ExpectSame(planned, plain, std::string(c.what) + (fill ? " fill" : ""));
        }
        std::remove(data.file("z.csv").c_str());
    }
}

// A file that arrives or changes after the plan was made is read: the plan
// answers only for the files as it read them.
TEST_F(PlannedReads, FilesChangedAfterThePlanAreReadAsUsual) {
    const std::vector<Variable> vars = {Var("A", "AVERAGE"), Var("B", "TOTAL", 24 * 60)};
    std::mt19937 rng(3);
    WriteWide(rng);
    const auto addDay = [this] { Write("z.csv", "Date,Time,A,B,F,Txt\n03/17/2024,00:00:00,5,7,1,x\n"); };
    const auto touch = [this] {
        Write("d16.csv", "Date,Time,A,B,F,Txt\n03/16/2024,00:00:00,1,2,1,x\n03/16/2024,05:00:00,3,4,1,x\n");
    };
    for (const auto& change : {std::function<void()>(addDay), std::function<void()>(touch)}) {
        for (const bool fill : {false, true}) {
            std::mt19937 again(3);
            WriteWide(again);
            std::remove(data.file("z.csv").c_str());
            const Outcome planned = Import(vars, true, fill, 2, change);
            EXPECT_TRUE(planned.planned);
            const Outcome plain = Import(vars, false, fill);
            ExpectSame(planned, plain, fill ? "changed, fill" : "changed");
        }
    }
}

// A folder whose own time stamp had settled when the plan listed it is not
// listed again for each variable while that stamp stays: a file added after
// the plan changes it, and a file the plan read that changed shows in its
// own stamp; both are read as usual.
TEST_F(PlannedReads, ChangesToASettledFolderAfterThePlanAreReadAsUsual) {
    const std::vector<Variable> vars = {Var("A", "AVERAGE"), Var("B", "TOTAL", 24 * 60)};
    const auto addDay = [this] { Write("z.csv", "Date,Time,A,B,F,Txt\n03/16/2024,10:00:00,5000,7,1,x\n"); };
    const auto touch = [this] {
        Write("d16.csv", "Date,Time,A,B,F,Txt\n03/16/2024,00:00:00,1,2,1,x\n03/16/2024,05:00:00,3,4,1,x\n");
    };
    for (const auto& change : {std::function<void()>(addDay), std::function<void()>(touch)}) {
        std::mt19937 rng(3);
        WriteWide(rng);
        std::remove(data.file("z.csv").c_str());
        SetFileTime(data.path(), At(2023, 1, 1, 12));
        const Outcome planned = Import(vars, true, false, 2, change);
        EXPECT_TRUE(planned.planned);
        const Outcome plain = Import(vars, false, false);
        ExpectSame(planned, plain, "changed after the plan");
    }
    std::remove(data.file("z.csv").c_str());
}

// Where the log follows the reads, they are read as usual.
TEST_F(PlannedReads, ALogThatFollowsTheReadsGetsNoPlan) {
    std::mt19937 rng(5);
    WriteWide(rng);
    pw.gLog.Verbosity(4);
    EXPECT_FALSE(Import({Var("A", "AVERAGE")}, true, false).planned);
    pw.gLog.Verbosity(3);
    EXPECT_TRUE(Import({Var("A", "AVERAGE")}, true, false).planned);
}

// With the index of the data files kept, the files whose lines miss every
// window are left alone, planned or not, with or without a fill: the values,
// the messages and the files found stay those of a read without the index.
TEST_F(PlannedReads, RandomVariablesGetTheSameValuesWhenTheIndexLeavesFilesAlone) {
    const TempDir home;
    for (const bool wide : {true, false}) {
        if (!wide) UseNarrow();
        for (unsigned seed = 1; seed <= 3; ++seed) {
            std::mt19937 rng(seed);
            if (wide) {
                WriteWide(rng, seed % 2 == 0, 13);  // two days before the windows
                WriteWide(rng, seed % 2 == 0);
                WriteWide(rng, seed % 2 == 0, 17);  // two days after them
            } else {
                WriteNarrow(rng);
                Write("n13.csv", "DateTime,Tag,Value\n03/13/2024 10:00:00,A,1.5\n03/13/2024 11:00:00,B,2\n");
                Write("n17.csv", "DateTime,Tag,Value\n03/17/2024 10:00:00,A,1.5\n03/17/2024 11:00:00,B,2\n");
            }
            for (const auto& e : std::filesystem::directory_iterator(data.path())) {
                SetFileTime(e.path().string(), At(2023, 1, 1, 12));
            }
            const std::size_t files = wide ? 6 : 4;
            std::filesystem::remove(home.file("index"));
            const std::vector<Variable> vars = RandomVariables(rng, wide);
            for (const bool plan : {false, true}) {
                for (const bool fill : {false, true}) {
                    const std::string what = std::string(wide ? "wide" : "narrow") + " seed " + std::to_string(seed) +
                                             (plan ? " planned" : "") + (fill ? " fill" : "");
                    indexFile.clear();
                    const Outcome plain = Import(vars, plan, fill);
                    indexFile = home.file("index");
                    Import(vars, plan, fill);  // learns every file it reads
                    const Outcome indexed = Import(vars, plan, fill);
                    EXPECT_EQ(indexed.planned, plain.planned) << what;
                    ASSERT_EQ(indexed.values.size(), plain.values.size()) << what;
                    for (std::size_t i = 0; i < plain.values.size(); ++i) {
                        EXPECT_TRUE(indexed.values[i] == plain.values[i])
                            << what << " value " << i << " (" << plain.what[i] << "): " << indexed.values[i].toText()
                            << " vs " << plain.values[i].toText();
                    }
                    EXPECT_EQ(indexed.activity, plain.activity) << what;
                    EXPECT_EQ(indexed.filesFound, plain.filesFound) << what;
                    EXPECT_EQ(plain.filesRead, static_cast<std::int32_t>(files)) << what;
                    // Files of the days before and after the windows are never read.
                    EXPECT_GE(indexed.filesLeftAlone, wide ? 3 : 1) << what;
                    EXPECT_EQ(indexed.filesRead + indexed.filesLeftAlone, static_cast<std::int32_t>(files)) << what;
                }
            }
            indexFile.clear();
            for (const auto& e : std::filesystem::directory_iterator(data.path())) std::filesystem::remove(e.path());
        }
    }
}
