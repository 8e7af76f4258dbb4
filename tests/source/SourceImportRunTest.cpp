// The source under whole CSV-to-CSV imports: what reaches the output file and
// the activity when the data folder holds odd files or the read fails.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>

#include "csvfiles/CommonVarGathererCSV.h"
#include "import/CommonLastRun.h"
#include "orchestration/CommonImportCSVFromCSV.h"
#include "orchestration/ImportRunSetup.h"
#include "source/CustomSource.h"
#include "source/SourceFixture.h"

namespace {

struct ImportsFromFiles : SourceFixture {
    ImportsFromFiles() {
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
        Set("SOURCE\\RECOVERY\\ATTEMPTS", "2");
        pw.sourceFactory = [this](ProcessWide& p) { return std::make_shared<CustomSource>(p, cache); };
        hooks.sleep = [](long) {};
        WriteText(out.file("vars.csv"),
                  "Tag,StartTime,StopTime,InterfaceType,Statistic,ScaleFactor,DecimalPlaces,TypeCode\r\n"
                  "FT101,00:00,01:00,SAME,AVERAGE,1,2,H\r\n"
                  "FT101,00:00,23:59,SAME,TOTAL,1,2,P\r\n"
                  "LT202,00:00,01:00,SAME,LAST,1,3,H\r\n");
        // Two days of one value per ten minutes, a file per day.
        for (int day : {4, 5}) {
            std::string text = "Date,Time,FT101,LT202\n";
            for (int m = 0; m < 24 * 60; m += 10) {
                char line[64];
                std::snprintf(line, sizeof line, "03/%02d/2024,%02d:%02d:00,%d,%d.5\n", day, m / 60, m % 60,
                              m % 7 + day, m % 5);
                text += line;
            }
            Write("plant_2024030" + std::to_string(day) + ".csv", text);
        }
    }
    // One import of 03/04 and 03/05: true when it succeeded.
    bool Import() {
        CommonVarGathererCSV g(pw);
        if (!g.ReadKorvanVelm()) return false;
        g.LookupLastRun->DefaultStart(At(2024, 3, 4));
        g.LookupLastRun->DefaultEnd(At(2024, 3, 6));
        CommonImportCSVFromCSV run(pw, SourceForRun(pw), hooks);
        const bool ok = run.StartImport(g, false);
        counters = run.counters();
        return ok;
    }
    std::string Output() const { return ReadText(out.file("out.csv")); }

    TempDir out;
    std::shared_ptr<ParsedFileCache> cache = std::make_shared<ParsedFileCache>();
    ImportRunHooks hooks;
    ImportRun::Counters counters;
};

}  // namespace

// A file that holds no data yet, among good ones, changes no value and fails
// nothing, with and without the cache fill.
TEST_F(ImportsFromFiles, FilesWithoutDataChangeNoValue) {
    const char* contents[] = {"", "Date,Tim", "Date,Time,FT101,LT202\n"};
    for (const char* cacheFill : {"FALSE", "TRUE"}) {
        Set("SOURCE\\CACHE\\ENABLED", cacheFill);
        std::filesystem::remove(data.file("plant_20240306.csv"));
        ASSERT_TRUE(Import());
        const std::string expected = Output();
        ASSERT_EQ(counters.logicalWrites, 2 * 24 + 2 + 2 * 24);
        for (const char* text : contents) {
            Write("plant_20240306.csv", text);  // today's file, being written
            activity.lines.clear();
            EXPECT_TRUE(Import()) << cacheFill << " '" << text << "'";
            EXPECT_EQ(Output(), expected) << cacheFill << " '" << text << "'";
            EXPECT_EQ(counters.sourceFailures, 0);
            for (const std::string& line : activity.lines) {
                EXPECT_EQ(line.find("rror"), std::string::npos) << line;
            }
        }
    }
}

// Broken lines are reported once per import, however many variables and slots
// read their file; a source kept from import to import reports them again in
// each import.
TEST_F(ImportsFromFiles, BrokenLinesOncePerImport) {
    std::string text = ReadText(data.file("plant_20240305.csv"));
    text.insert(text.find("03/05/2024,12:00"), "#### export interrupted ####\n");
    text += "03/05/2024,25:61:00,1,1\n";
    Write("plant_20240305.csv", text);
    const std::string interrupted =
        "Error in data from plant_20240305.csv on line: #### export interrupted #### (line 74: no column 2 for the "
        "time, the line has 1 field)";
    const std::string late =
        "Error in data from plant_20240305.csv on line: 03/05/2024,25:61:00,1,1 (line 147: bad time in column 2)";
    for (const char* kept : {"FALSE", "TRUE"}) {
        Set("SOURCE\\STATICCOMMONIMPORT", kept);
        for (const char* cacheFill : {"FALSE", "TRUE"}) {
            Set("SOURCE\\CACHE\\ENABLED", cacheFill);
            for (int run = 1; run <= 2; ++run) {
                activity.lines.clear();
                ASSERT_TRUE(Import());
                EXPECT_EQ(activity.Count(interrupted), 1) << kept << cacheFill << run;
                EXPECT_EQ(activity.Count(late), 1) << kept << cacheFill << run;
                EXPECT_EQ(counters.logicalWrites, 2 * 24 + 2 + 2 * 24);
            }
        }
    }
}

namespace {

struct ThrowingCache : ParsedFileCache {
    bool fail = true;
    Lookup Get(const std::string& path, const LineLayout& layout) override {
        if (fail) throw std::bad_alloc();
        return ParsedFileCache::Get(path, layout);
    }
    DecodedLookup GetDecoded(const std::string& path, const DecodeSpec& spec) override {
        if (fail) throw std::bad_alloc();
        return ParsedFileCache::GetDecoded(path, spec);
    }
    DecodedLookup DecodeUncached(const std::string& path, const DecodeSpec& spec) const override {
        if (fail) throw std::bad_alloc();
        return ParsedFileCache::DecodeUncached(path, spec);
    }
};

}  // namespace

// Memory running out while the files are read ends the run with an error
// after the retries: never a run that succeeds with values missing.
TEST_F(ImportsFromFiles, ReadRunningOutOfMemoryFailsTheRun) {
    for (const char* cacheFill : {"FALSE", "TRUE"}) {
        Set("SOURCE\\CACHE\\ENABLED", cacheFill);
        cache = std::make_shared<ThrowingCache>();
        activity.lines.clear();
        EXPECT_FALSE(Import()) << cacheFill;
        EXPECT_EQ(counters.sourceFailures, 2);
        EXPECT_EQ(counters.logicalWrites, 0);
        EXPECT_TRUE(activity.Has("Error while reading source data: out of memory")) << cacheFill;
        EXPECT_TRUE(activity.Has("Unable to connect to source.")) << cacheFill;
    }
}

// A missing source folder is named in the lines that say the source cannot be
// reached: at the first failure, before the retries, and at the end.
TEST_F(ImportsFromFiles, MissingSourceFolderIsNamed) {
    const std::string gone = data.path() + "/gone";
    Set("X27350\\SOURCE_DATA_PATH", gone);
    EXPECT_FALSE(Import());
    const std::string why = "The source folder " + gone + " cannot be reached: No such file or directory";
    EXPECT_TRUE(activity.Has(why + " Trying again 2 time(s), 10 seconds apart."));
    EXPECT_TRUE(activity.Has("Unable to connect to source. " + why));
}

// The same values from files whose dates are written day first, read with
// the matching date order.
TEST_F(ImportsFromFiles, DateOrderReadsDayFirstFiles) {
    ASSERT_TRUE(Import());
    const std::string monthFirst = Output();
    for (int day : {4, 5}) {
        const std::string name = "plant_2024030" + std::to_string(day) + ".csv";
        std::string text = ReadText(data.file(name));
        const std::string from = "03/0" + std::to_string(day) + "/2024";
        const std::string to = "0" + std::to_string(day) + "/03/2024";
        for (std::size_t p; (p = text.find(from)) != std::string::npos;) text.replace(p, from.size(), to);
        Write(name, text);
    }
    cache = std::make_shared<ParsedFileCache>();
    Set("X27350\\DATA\\DATE_ORDER", "DMY");
    ASSERT_TRUE(Import());
    EXPECT_EQ(Output(), monthFirst);
}
