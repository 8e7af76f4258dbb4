// Whole CSV-to-CSV imports with the index of the data files kept in the
// program folder: over any range, a run that leaves files alone because of
// the index writes what a run without an index writes, says the same, and
// counts the same problems.
#include <gtest/gtest.h>

#include <filesystem>

#include "csvfiles/CommonVarGathererCSV.h"
#include "import/CommonLastRun.h"
#include "orchestration/CommonImportCSVFromCSV.h"
#include "orchestration/ImportRunSetup.h"
#include "source/CustomSource.h"
#include "source/SourceFixture.h"

namespace {

struct RunResult {
    std::string output;
    std::vector<std::string> activity;  // without the session statistics, which carry times
    ImportRunSummary summary;
    bool ok = false;
};

struct IndexedImports : SourceFixture {
    IndexedImports() {
        pw.gConfiguration.path(out.file("x27350.xml"));
        pw.gCsvInPath = out.path() + "/";
        pw.gCsvInFilename = "vars.csv";
        pw.gCsvOutPath = out.path() + "/";
        pw.gCsvOutFilename = "out.csv";
        pw.gCsvOutOverwrite = true;
        pw.gMsgBoxHandler.SilentOperation(true);
        pw.gLog.Verbosity(1);
        Set("X27350\\DATA\\DATE_COL", "1");
        Set("X27350\\DATA\\TIME_COL", "2");
        hooks.sleep = [](long) {};
        // Hourly and daily windows, one reaching six hours into the next day,
        // quarter hours, and a text variable (read apart from the plan).
        WriteText(out.file("vars.csv"),
                  "Tag,StartTime,StopTime,InterfaceType,Statistic,ScaleFactor,DecimalPlaces,TypeCode\r\n"
                  "FT101,00:00,01:00,SAME,AVERAGE,1,2,H\r\n"
                  "FT101,00:00,23:59,SAME,TOTAL,1,2,P\r\n"
                  "LT202,00:00,01:00,SAME,LAST,1,3,H\r\n"
                  "LT202,00:00,23:59,06:00,MAXIMUM,1,2,P\r\n"
                  "FT101,00:00,00:15,SAME,MINIMUM,1,2,F\r\n"
                  "LT202,00:00,01:00,SAME,LAST,1,0,B\r\n");
        // Five days, a file a day, a line every ten minutes; written long ago.
        for (int day = 1; day <= 5; ++day) {
            std::string text = "Date,Time,FT101,LT202\n";
            for (int m = 0; m < 24 * 60; m += 10) {
                char line[64];
                std::snprintf(line, sizeof line, "03/%02d/2024,%02d:%02d:00,%d,%d.5\n", day, m / 60, m % 60,
                              (m * 7 + day) % 23, m % 5 + day);
                text += line;
            }
            const std::string name = "plant_2024030" + std::to_string(day) + ".csv";
            Write(name, text);
            SetFileTime(data.file(name), At(2023, 6, day, 12));
        }
    }
    // One import of [from, to), in a program folder that keeps the index or not.
    RunResult Import(DateTime from, DateTime to, bool withIndex) {
        RunResult r;
        activity.lines.clear();
        std::filesystem::remove(out.file("out.csv"));
        // A source of the run's own, with a parsed-file cache of its own: as a new process.
        pw.customSource.reset();
        pw.programFolder = withIndex ? home.path() : std::string();
        CommonVarGathererCSV g(pw);
        if (!g.ReadKorvanVelm()) return r;
        g.LookupLastRun->DefaultStart(from);
        g.LookupLastRun->DefaultEnd(to);
        CommonImportCSVFromCSV run(pw, SourceForRun(pw), hooks);
        r.ok = run.StartImport(g, false);
        r.summary = run.Summary();
        r.output = ReadText(out.file("out.csv"));
        for (const std::string& line : activity.lines) {
            if (line.rfind(" #", 0) != 0) r.activity.push_back(line);
        }
        return r;
    }
    std::string IndexFile() const { return home.file(DataFileIndex::kFileName); }

    TempDir out, home;
    ImportRunHooks hooks;
};

}  // namespace

TEST_F(IndexedImports, ARunThatLeavesFilesAloneWritesWhatARunWithoutTheIndexWrites) {
    // The first run meets every file: it reads them all and keeps the index.
    const RunResult first = Import(At(2024, 3, 1), At(2024, 3, 6), true);
    ASSERT_TRUE(first.ok);
    EXPECT_EQ(first.summary.source.filesRead, 5);
    EXPECT_EQ(first.summary.source.filesLeftAlone, 0);
    ASSERT_TRUE(std::filesystem::exists(IndexFile()));

    // The daily variable of interface type 06:00 has a window of two days
    // that ends within the range: the day before the range's first is read
    // for it. A cache fill reads from the first slot's start of its variable
    // on, a window of that day too.
    struct Range {
        const char* what;
        DateTime from, to;
        int leftAlone;         // files (of 5) that a run with the index need not read
        int leftAloneByFills;  // the same where each variable's read fills a cache
    };
    const std::vector<Range> ranges = {
        {"the first hours", At(2024, 3, 1), At(2024, 3, 1, 6), 4, 4},
        {"an hour in the middle", At(2024, 3, 3, 10), At(2024, 3, 3, 11), 4, 3},
        {"the last hour (and the day before it)", At(2024, 3, 5, 23), At(2024, 3, 6), 3, 3},
        {"across files", At(2024, 3, 2, 20), At(2024, 3, 4, 2), 1, 1},
        {"before every file", At(2024, 2, 20), At(2024, 2, 21), 5, 5},
        {"after every file", At(2024, 3, 8), At(2024, 3, 9), 5, 5},
        {"the whole folder", At(2024, 3, 1), At(2024, 3, 6), 0, 0},
    };
    struct Mode {
        int verbosity;  // 1: the facility's reads are planned; 4: each read builds its array
        const char* cache;
    };
    for (const Mode mode : {Mode{1, "FALSE"}, Mode{1, "TRUE"}, Mode{4, "FALSE"}, Mode{4, "TRUE"}}) {
        pw.gLog.Verbosity(mode.verbosity);
        Set("SOURCE\\CACHE\\ENABLED", mode.cache);
        for (const Range& range : ranges) {
            const std::string what =
                std::string(range.what) + ", verbosity " + std::to_string(mode.verbosity) + ", cache " + mode.cache;
            const RunResult with = Import(range.from, range.to, true);
            const RunResult without = Import(range.from, range.to, false);
            EXPECT_EQ(with.ok, without.ok) << what;
            EXPECT_EQ(with.output, without.output) << what;
            EXPECT_EQ(with.activity, without.activity) << what;
            EXPECT_EQ(with.summary.ProblemsLine(), without.summary.ProblemsLine()) << what;
            EXPECT_EQ(with.summary.ReadNothing(), without.summary.ReadNothing()) << what;
            EXPECT_EQ(with.summary.source.filesFound, 5) << what;
            EXPECT_EQ(without.summary.source.filesRead, 5) << what;
            // At verbosity 1 the plan answers the slots and no fill is built.
            const bool fills = mode.verbosity == 4 && std::string(mode.cache) == "TRUE";
            EXPECT_EQ(with.summary.source.filesLeftAlone, fills ? range.leftAloneByFills : range.leftAlone) << what;
            EXPECT_EQ(with.summary.source.filesRead + with.summary.source.filesLeftAlone, 5) << what;
        }
    }
}

// The index only says where a file's lines lie: a file whose header lacks a
// variable's tag is read for it, and reported, as without the index; when
// not every file is searched for a tag, that ends the tag's reads.
TEST_F(IndexedImports, AFileWithoutTheTagIsReadAndReportedAsWithoutTheIndex) {
    Write("plant_20240300.csv", "Date,Time,FT101\n02/29/2024,00:00:00,5\n");
    SetFileTime(data.file("plant_20240300.csv"), At(2023, 6, 1, 12));
    const std::string told = "Error in file plant_20240300.csv: could not find source tag LT202 in Date,Time,FT101";
    for (const bool searchAll : {true, false}) {
        Set("X27350\\SEARCH_ALL_FILES_4_TAGS", searchAll ? "TRUE" : "FALSE");
        for (const char* cache : {"FALSE", "TRUE"}) {
            Set("SOURCE\\CACHE\\ENABLED", cache);
            const std::string what =
                std::string(searchAll ? "all files searched" : "not all searched") + ", cache " + cache;
            Import(At(2024, 3, 1), At(2024, 3, 6), true);  // the index knows every file
            const RunResult with = Import(At(2024, 3, 5, 23), At(2024, 3, 6), true);
            const RunResult without = Import(At(2024, 3, 5, 23), At(2024, 3, 6), false);
            EXPECT_EQ(with.output, without.output) << what;
            EXPECT_EQ(with.activity, without.activity) << what;
            EXPECT_NE(std::find(with.activity.begin(), with.activity.end(), told), with.activity.end()) << what;
            EXPECT_EQ(with.summary.ProblemsLine(), without.summary.ProblemsLine()) << what;
            EXPECT_EQ(with.summary.ProblemsLine().empty(), searchAll) << what << ": " << with.summary.ProblemsLine();
            // The days before the last two are left alone, and the file
            // without LT202 (it is looked at for LT202, which it lacks, and
            // so is never read); without LT202's reads, which end there, the
            // day before the last is not needed either.
            EXPECT_EQ(with.summary.source.filesLeftAlone, searchAll ? 4 : 5) << what;
        }
    }
}
