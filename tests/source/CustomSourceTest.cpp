// The reader over data files: file selection, headers, formats, failures,
// value requests with and without a cache fill, and the facility end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>

#include "base/ZepError.h"
#include "source/CustomSource.h"
#include "source/SourceFixture.h"

namespace {

struct Reader : SourceFixture {
    Reader() {
        Set("X27350\\DATA\\DATE_COL", "1");
        Set("X27350\\DATA\\TIME_COL", "2");
    }
    std::unique_ptr<CustomSource> Source(const VariableReadSettings& read) {
        auto s = std::make_unique<CustomSource>(pw, cache);
        s->ReadPath(path);
        s->VariableSettings(read);
        EXPECT_TRUE(s->Validate());
        return s;
    }
    std::unique_ptr<CustomSource> Source(const std::string& tag, const std::string& stat = "AVERAGE") {
        return Source(TagRead(tag, stat));
    }
    static LooseValue Value(CustomSource& s, DateTime from, DateTime to, bool text = false) {
        s.StartDate(from);
        s.enddate(to);
        bool err = true;
        LooseValue v = text ? s.GetTextResult(err) : s.GetDoubleResult(err);
        EXPECT_FALSE(err);
        return v;
    }
    static bool Fill(CustomSource& s, DateTime from, DateTime to) {
        s.StartDate(from);
        s.enddate(to);
        bool err = true;
        const bool ok = s.CacheFill(err);
        EXPECT_FALSE(err);
        return ok;
    }
    static DateTime Day(int d, int h = 0, int m = 0) { return At(2024, 3, d, h, m); }

    std::shared_ptr<ParsedFileCache> cache = std::make_shared<ParsedFileCache>();
    SourceReadPath path = SourceReadPath::Automatic;
};

// What reads data files runs on both read paths: the one production takes
// (Automatic, decoded at the fixture's verbosity) and the line-by-line read.
// Both must give the same values and the same reports.
struct ReadsFiles : Reader, ::testing::WithParamInterface<SourceReadPath> {
    ReadsFiles() { path = GetParam(); }
};

}  // namespace

INSTANTIATE_TEST_SUITE_P(BothPaths, ReadsFiles,
                         ::testing::Values(SourceReadPath::Automatic, SourceReadPath::LineByLine),
                         [](const ::testing::TestParamInfo<SourceReadPath>& path) {
                             return path.param == SourceReadPath::Automatic ? "Automatic" : "LineByLine";
                         });

TEST_P(ReadsFiles, WideFileByNameAndByColumnNumber) {
    Write("plant.csv",
          "Date,Time,FT101,LT202\n"
          "03/15/2024,14:00:00,10,1\n"
          "03/15/2024,14:01:00,20,2\n"
          "03/15/2024,14:02:00,30,3\n");
    auto byName = Source("ft101");
    EXPECT_EQ(Value(*byName, Day(15, 14), Day(15, 14, 2)), LooseValue(15.0));  // end excluded
    auto byNumber = Source("4", "TOTAL");
    EXPECT_EQ(Value(*byNumber, Day(15, 14), Day(15, 15)), LooseValue(6.0));
    auto count = Source("LT202", "COUNT");
    EXPECT_EQ(Value(*count, Day(15, 14), Day(15, 15)), LooseValue(std::int32_t{3}));
    EXPECT_EQ(Value(*count, Day(15, 14), Day(15, 15), true), LooseValue("3"));
}

// Quoted fields read the same by both ways of reading a file: a doubled quote
// is no escape, so the text keeps both quotes and the closing one.
TEST_P(ReadsFiles, QuotedFieldsAreNotUnescaped) {
    Write("plant.csv",
          "Date,Time,FT101,STATE\n"
          "03/15/2024,14:00:00,\"10\",\"a\"\"b\"\n"
          "03/15/2024,14:01:00, \"20\" ,\"x, y\"\n");
    auto total = Source("FT101", "TOTAL");
    EXPECT_EQ(Value(*total, Day(15, 14), Day(15, 15)), LooseValue(30.0));
    auto first = Source("STATE", "FIRST");
    EXPECT_EQ(Value(*first, Day(15, 14), Day(15, 15), true), LooseValue("a\"\"b\""));
    auto last = Source("STATE", "LAST");
    EXPECT_EQ(Value(*last, Day(15, 14), Day(15, 15), true), LooseValue("x, y"));
}

TEST_P(ReadsFiles, NoHeaderRowsNeedColumnNumbers) {
    Set("X27350\\HEADER_ROW_EXISTS", "FALSE");
    Write("a.csv", "03/15/2024,14:00,5\n03/15/2024,14:01,7\n");
    auto s = Source("3", "MAXIMUM");
    EXPECT_EQ(Value(*s, Day(15), Day(16)), LooseValue(7.0));
    auto byName = Source("FT101");
    EXPECT_TRUE(Fill(*byName, Day(15), Day(16)));  // the file is skipped, the build goes on
    EXPECT_TRUE(byName->DataArray().empty());
    EXPECT_TRUE(activity.Has("Error in file a.csv: could not find source tag FT101 in "));
}

TEST_P(ReadsFiles, FilterTagKeepsOnlyMatchingMinutes) {
    Write("a.csv",
          "Date,Time,FT101,PUMP\n"
          "03/15/2024,14:00,10,1\n"
          "03/15/2024,14:01,20,0\n"
          "03/15/2024,14:02,30,1\n");
    // The prefix is dropped, the files stay the source tag's.
    auto s = Source(TagRead("FT101", "AVERAGE", "AREA9@@pump", "=", "1"));
    EXPECT_EQ(s->FilterTag(), "pump");
    EXPECT_EQ(Value(*s, Day(15), Day(16)), LooseValue(20.0));
}

TEST_P(ReadsFiles, TextStatistics) {
    Write("a.csv", "Date,Time,STATE\n03/15/2024,14:00,OK\n03/15/2024,14:01,5\n03/15/2024,14:02,9\n");
    auto first = Source("STATE", "FIRST");
    EXPECT_EQ(Value(*first, Day(15), Day(16), true), LooseValue("OK"));
    auto last = Source("STATE", "LAST");
    EXPECT_EQ(Value(*last, Day(15), Day(16), true), LooseValue("9"));
    // A numeric request skips the text row.
    EXPECT_EQ(Value(*last, Day(15), Day(16)), LooseValue(9.0));
    auto none = Source("STATE", "FIRST");
    EXPECT_TRUE(Value(*none, Day(16), Day(17), true).isNull());
}

// Files are read in name order, which need not be time order: every record
// of a window counts, wherever it stands in the array.
TEST_P(ReadsFiles, FilesListedOutOfTimeOrderLoseNothing) {
    Write("a_later.csv", "Date,Time,FT101\n03/16/2024,00:00,100\n03/16/2024,00:01,100\n");
    Write("b_earlier.csv", "Date,Time,FT101\n03/15/2024,10:00,1\n03/15/2024,11:00,3\n");
    for (const char* sorted : {"FALSE", "TRUE"}) {
        Set("X27350\\SORTED_ARRAY", sorted);
        auto s = Source("FT101", "TOTAL");
        ASSERT_TRUE(Fill(*s, Day(15), Day(17)));
        ASSERT_EQ(s->DataArray().size(), 4u);
        EXPECT_EQ(s->DataArray()[0].TimeStamp, Day(16));  // reading order
        EXPECT_EQ(Value(*s, Day(15), Day(16)), LooseValue(4.0)) << "sorted " << sorted;
        EXPECT_EQ(Value(*s, Day(16), Day(17)), LooseValue(200.0)) << "sorted " << sorted;
        // Without a cache fill each request reads its own window.
        s->PrepareForNextVariable();
        EXPECT_EQ(Value(*s, Day(15), Day(16)), LooseValue(4.0)) << "sorted " << sorted;
    }
}

TEST_P(ReadsFiles, RecordsAreHandedOnInArrayOrder) {
    // FIRST and LAST follow reading order, not time order, as the engine sees
    // the records in the order of the array.
    Write("a.csv", "Date,Time,FT101\n03/15/2024,10:05,5\n03/15/2024,10:01,1\n03/15/2024,10:03,3\n");
    auto s = Source("FT101", "FIRST");
    ASSERT_TRUE(Fill(*s, Day(15), Day(16)));
    EXPECT_EQ(Value(*s, Day(15, 10), Day(15, 11)), LooseValue(5.0));
    Set("X27350\\SORTED_ARRAY", "TRUE");
    auto sorted = Source("FT101", "FIRST");
    ASSERT_TRUE(Fill(*sorted, Day(15), Day(16)));
    EXPECT_EQ(Value(*sorted, Day(15, 10), Day(15, 11)), LooseValue(1.0));
    Set("X27350\\SORTED_ARRAY", "True");  // only the exact upper-case text counts
    EXPECT_FALSE(Source("FT101")->SortedFlag());
}

TEST_P(ReadsFiles, WideFileStopsAtTheFirstValuePastTheEnd) {
    Write("a.csv", "Date,Time,FT101\n03/15/2024,10:00,1\n03/15/2024,12:00,50\n03/15/2024,10:30,2\n");
    Write("b.csv", "Date,Time,FT101\n03/15/2024,10:45,4\n");
    auto s = Source("FT101", "TOTAL");
    ASSERT_TRUE(Fill(*s, Day(15, 10), Day(15, 11)));
    EXPECT_EQ(Value(*s, Day(15, 10), Day(15, 11)), LooseValue(5.0));  // 10:30 follows the stop; b is read
}

TEST_P(ReadsFiles, MissingTagSkipsTheFileOrEndsTheBuild) {
    Write("a.csv", "Date,Time,LT202\n03/15/2024,10:00,1\n");
    Write("b.csv", "Date,Time,FT101\n03/15/2024,10:00,7\n");
    auto s = Source("FT101");
    EXPECT_TRUE(Fill(*s, Day(15), Day(16)));
    EXPECT_EQ(Value(*s, Day(15), Day(16)), LooseValue(7.0));
    EXPECT_TRUE(activity.Has("Error in file a.csv: could not find source tag FT101 in Date,Time,LT202"));

    Set("X27350\\SEARCH_ALL_FILES_4_TAGS", "FALSE");
    auto strict = Source("FT101");
    EXPECT_FALSE(Fill(*strict, Day(15), Day(16)));
    EXPECT_TRUE(Value(*strict, Day(15), Day(16)).isNull());
    EXPECT_TRUE(activity.Has("Unable to build data array - see log"));
}

TEST_P(ReadsFiles, BadLinesAreReportedAndTheRestIsKept) {
    Write("a.csv",
          "Date,Time,FT101\n"
          "03/15/2024,10:00,1\n"
          "03/15/2024,later,2\n"
          "\n"
          "03/15/2024,10:02\n"
          "03/15/2024,10:03,3\n");
    auto s = Source("FT101", "TOTAL");
    ASSERT_TRUE(Fill(*s, Day(15), Day(16)));
    EXPECT_EQ(Value(*s, Day(15), Day(16)), LooseValue(4.0));
    EXPECT_EQ(activity.lines, (std::vector<std::string>{
                                  "Error in data from a.csv on line: 03/15/2024,later,2 (line 3: bad time in column 2)",
                                  "Error in data from a.csv on line:  (line 4: empty line)",
                                  "Error in data from a.csv on line: 03/15/2024,10:02 (line 5: no column 3 for the "
                                  "value, the line has 2 fields)",
                              }));
}

// Every variable and every slot of an import read the same files again; a
// broken line is still reported once per import, and again when its file
// changed or a new import starts.
TEST_P(ReadsFiles, BrokenLineIsReportedOncePerImport) {
    Write("a.csv", "Date,Time,FT101,LT202\n03/15/2024,10:00,1,5\n#### export interrupted ####\n03/15/2024,11:00,2,6\n");
    Write("b.csv", "Date,Time,FT101,LT202\n03/15/2024,12:00,4,7\n03/15/2024,99:00,8,8\n");
    const std::string lineA =
        "Error in data from a.csv on line: #### export interrupted #### (line 3: no column 2 for the time, the line "
        "has 1 field)";
    const std::string lineB = "Error in data from b.csv on line: 03/15/2024,99:00,8,8 (line 3: bad time in column 2)";
    CustomSource s(pw, cache);
    s.ReadPath(path);
    // What an import does with the source: per facility, per variable (with
    // or without a cache fill), per slot.
    auto facility = [&] {
        s.PrepareForNextFacility(0, 0, 0);
        for (const char* tag : {"FT101", "LT202"}) {
            for (const bool fill : {true, false}) {
                s.PrepareForNextVariable();
                s.VariableSettings(TagRead(tag, "TOTAL"));
                ASSERT_TRUE(s.Validate());
                if (fill) {
                    ASSERT_TRUE(Fill(s, Day(15), Day(16)));
                }
                for (int h = 9; h < 14; ++h) Value(s, Day(15, h), Day(15, h + 1));
            }
        }
    };
    facility();
    EXPECT_EQ(activity.Count(lineA), 1);
    EXPECT_EQ(activity.Count(lineB), 1);
    EXPECT_EQ(activity.lines.size(), 2u);

    // Another facility of the same import: nothing new.
    facility();
    EXPECT_EQ(activity.lines.size(), 2u);

    // A file that changed is another content.
    Write("b.csv", "Date,Time,FT101,LT202\n03/15/2024,12:00,4,7\n03/15/2024,99:00,8,8\n03/15/2024,13:00,1,1\n");
    facility();
    EXPECT_EQ(activity.Count(lineA), 1);
    EXPECT_EQ(activity.Count(lineB), 2);

    // A source kept from one import to the next reports again in the next.
    Set("SOURCE\\STATICCOMMONIMPORT", "TRUE");
    facility();
    EXPECT_EQ(activity.Count(lineA), 2);
    EXPECT_EQ(activity.Count(lineB), 3);

    // A new source for a new import reports again.
    Set("SOURCE\\STATICCOMMONIMPORT", "FALSE");
    auto next = Source("FT101", "TOTAL");
    EXPECT_EQ(Value(*next, Day(15), Day(16)), LooseValue(8.0));
    EXPECT_EQ(activity.Count(lineA), 3);
    EXPECT_EQ(activity.Count(lineB), 4);
}

// A line of any length (garbage, a runaway export) costs the log a line of
// bounded length, and control characters do not reach the console.
TEST_P(ReadsFiles, LongLinesAreCutInEveryMessage) {
    const std::string garbage = "\x1b[2J" + std::string(300000, 'x');
    const std::string shown = "?[2J" + std::string(196, 'x') + "... (300004 characters)";
    Write("a.csv", "Date,Time,FT101\n03/15/2024,10:00,1\n" + garbage + "\n03/15/2024,10:01,2," + garbage + "\n");
    Write("b.csv", garbage + "\n03/15/2024,10:00,1\n");
    for (const int verbosity : {6, 9}) {
        pw.gLog.Verbosity(verbosity);
        activity.lines.clear();
        auto s = Source("FT101", "TOTAL");
        EXPECT_EQ(Value(*s, Day(15), Day(16)), LooseValue(3.0)) << verbosity;
        EXPECT_EQ(activity.lines, (std::vector<std::string>{
                                      "Error in data from a.csv on line: " + shown +
                                          " (line 3: no column 2 for the time, the line has 1 field)",
                                      "Error in file b.csv: could not find source tag FT101 in " + shown,
                                  }))
            << verbosity;
    }
    std::size_t longest = 0;
    const std::string log = LogText();
    for (std::size_t at = 0, end; at < log.size(); at = end + 1) {
        end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        longest = std::max(longest, end - at);
    }
    EXPECT_LT(longest, 1000u);
}

TEST_P(ReadsFiles, LineEndsByteOrderMarkAndEightBitText) {
    Write("crlf.csv",
          "\xEF\xBB\xBF"
          "Date,Time,FT101\r\n03/15/2024,10:00,1\r\n03/15/2024,10:01,2");
    Write("lf.csv", "Date,Time,ft101\n03/15/2024,10:02,4\n");
    Write("latin.csv",
          "Date,Time,D\xE9"
          "bit\n03/15/2024,10:03,8\n");
    auto s = Source("FT101", "TOTAL");
    EXPECT_EQ(Value(*s, Day(15), Day(16)), LooseValue(7.0));
    auto latin = Source(
        "d\xE9"
        "bit",
        "TOTAL");  // letters outside ASCII compare exactly
    EXPECT_EQ(Value(*latin, Day(15), Day(16)), LooseValue(8.0));
}

TEST_P(ReadsFiles, MaskAndListingIgnoreLetterCase) {
    Write("A.CSV", "Date,Time,FT101\n03/15/2024,10:00,1\n");
    Write("b.csv", "Date,Time,FT101\n03/15/2024,10:01,2\n");
    Write("c.txt", "Date,Time,FT101\n03/15/2024,10:02,4\n");
    auto s = Source("FT101", "TOTAL");
    EXPECT_EQ(Value(*s, Day(15), Day(16)), LooseValue(3.0));
    Set("X27350\\SOURCE_FILE_MASK", "");
    EXPECT_EQ(Value(*s, Day(15), Day(16)), LooseValue(7.0));
}

TEST_P(ReadsFiles, RequestsWithoutCacheFillReadAgainFromTheParsedFiles) {
    Write("a.csv", "Date,Time,FT101\n03/15/2024,10:00,1\n03/15/2024,11:00,2\n");
    auto s = Source("FT101", "TOTAL");
    EXPECT_EQ(Value(*s, Day(15, 10), Day(15, 11)), LooseValue(1.0));
    EXPECT_EQ(Value(*s, Day(15, 11), Day(15, 12)), LooseValue(2.0));
    EXPECT_EQ(LogCount("ArrayBuilt started"), 2);
    EXPECT_EQ(cache->ParseCount(), 1u);

    Write("a.csv", "Date,Time,FT101\n03/15/2024,10:00,1\n03/15/2024,11:00,20\n");
    EXPECT_EQ(Value(*s, Day(15, 11), Day(15, 12)), LooseValue(20.0));
    EXPECT_EQ(cache->ParseCount(), 2u);

    // A second source object of the same import shares the parsed file.
    auto other = Source("FT101", "TOTAL");
    EXPECT_EQ(Value(*other, Day(15), Day(16)), LooseValue(21.0));
    EXPECT_EQ(cache->ParseCount(), 2u);
}

TEST_P(ReadsFiles, CacheFillServesEverySlotOfTheRange) {
    Write("a.csv", "Date,Time,FT101\n03/15/2024,10:00,1\n03/15/2024,11:00,2\n03/15/2024,12:00,4\n");
    auto s = Source("FT101", "TOTAL");
    ASSERT_TRUE(Fill(*s, Day(15), Day(16)));
    EXPECT_EQ(LogCount("ArrayBuilt started"), 1);
    EXPECT_EQ(Value(*s, Day(15, 10), Day(15, 11)), LooseValue(1.0));
    EXPECT_EQ(Value(*s, Day(15, 12), Day(15, 13)), LooseValue(4.0));
    EXPECT_TRUE(Value(*s, Day(15, 13), Day(15, 14)).isNull());
    EXPECT_EQ(LogCount("ArrayBuilt started"), 1);
    s->PrepareForNextVariable();
    EXPECT_FALSE(s->CacheFilled());
    EXPECT_EQ(Value(*s, Day(15, 11), Day(15, 12)), LooseValue(2.0));
    EXPECT_EQ(LogCount("ArrayBuilt started"), 2);
}

TEST_P(ReadsFiles, EmptyFolderGivesAnEmptyBuiltArray) {
    auto s = Source("FT101");
    EXPECT_TRUE(Fill(*s, Day(15), Day(16)));
    EXPECT_TRUE(s->DataArray().empty());
    EXPECT_TRUE(Value(*s, Day(15), Day(16)).isNull());
    EXPECT_TRUE(activity.lines.empty());
}

TEST_F(Reader, UnreachableSourceRootIsAnExecutionError) {
    Set("X27350\\SOURCE_DATA_PATH", data.file("not-there"));
    auto s = Source("FT101");
    bool err = false;
    EXPECT_TRUE(s->GetDoubleResult(err).isEmpty());
    EXPECT_TRUE(err);
    EXPECT_TRUE(s->GetTextResult(err).isEmpty());
    EXPECT_TRUE(err);
}

// A read that fails is an execution error of every call of the import,
// never a variable without data or a slot without a value.
TEST_P(ReadsFiles, FailedReadIsReportedAsAnExecutionError) {
    Write("a.csv", "Date,Time,FT101\n03/15/2024,10:00,1\n");
    Set("X27350\\DATA\\TAG_COL", "3");
    struct Case {
        const char* format;
        const char* key;
    } cases[] = {
        {"WIDE", "X27350\\NUMBER_HEADER_ROWS"},
        {"NARROW", "X27350\\DATA\\RESULT_COL"},
    };
    for (const auto& c : cases) {
        Set("X27350\\SOURCE_DATA_FORMAT", c.format);
        Set(c.key, "x");
        activity.lines.clear();
        auto s = Source("FT101");
        s->StartDate(Day(15));
        s->enddate(Day(16));
        bool err = false;
        EXPECT_TRUE(s->CacheFill(err)) << c.key;  // not "no data": the run must not pass the variable over
        EXPECT_TRUE(err);
        EXPECT_TRUE(s->GetDoubleResult(err).isEmpty());
        EXPECT_TRUE(err);
        EXPECT_TRUE(s->GetTextResult(err).isEmpty());
        EXPECT_TRUE(err);
        EXPECT_TRUE(activity.Has("Error while reading source data: 13 - Type mismatch")) << c.key;
        EXPECT_TRUE(
            activity.Has("Execution Error occured reading source data - \r\nEnsure tag (FT101) is valid and "
                         "there are data files for this tag"));
        Set(c.key, c.key == std::string(cases[0].key) ? "1" : "3");
    }
}

// Files that hold no data line yet (empty, or being written: part of a
// header, a header alone) are passed over and change no value, also where a
// file without the tag would end the build.
TEST_P(ReadsFiles, FilesWithoutDataLinesArePassedOver) {
    struct Case {
        const char* text;
        const char* headerRows;
        const char* logLine;
    } cases[] = {
        {"", "1", "File is empty, skipped: b.csv"},
        {"\xEF\xBB\xBF", "1", "File is empty, skipped: b.csv"},
        {"Da", "1", "File has no data lines, skipped: b.csv"},
        {"Date,Time,FT101", "1", "File has no data lines, skipped: b.csv"},
        {"Date,Time,FT101\r\n", "1", "File has no data lines, skipped: b.csv"},
        {"Date,Time,FT101\nPlant 1\n", "3", "File has no data lines, skipped: b.csv"},
        {"", "0", "File is empty, skipped: b.csv"},
    };
    for (const char* searchAll : {"TRUE", "FALSE"}) {
        for (const auto& c : cases) {
            const std::string rows = c.headerRows;
            Set("X27350\\SEARCH_ALL_FILES_4_TAGS", searchAll);
            Set("X27350\\NUMBER_HEADER_ROWS", rows);
            Set("X27350\\HEADER_ROW_EXISTS", rows == "0" ? "FALSE" : "TRUE");
            // The good files, with as many header lines.
            const std::string header = rows == "0"   ? ""
                                       : rows == "3" ? "Date,Time,FT101\nPlant 1\nUnits\n"
                                                     : "Date,Time,FT101\n";
            Write("a.csv", header + "03/15/2024,10:00,1\n03/15/2024,11:00,2\n");
            Write("c.csv", header + "03/15/2024,12:00,4\n");
            std::filesystem::remove(data.file("b.csv"));
            // Tags by name need a header; without one the column is named by number.
            const char* tag = rows == "0" ? "3" : "FT101";
            auto without = Source(tag, "TOTAL");
            const LooseValue day = Value(*without, Day(15), Day(16));
            const LooseValue hour = Value(*without, Day(15, 11), Day(15, 12));
            ASSERT_EQ(day, LooseValue(7.0));

            Write("b.csv", c.text);
            activity.lines.clear();
            const int logged = LogCount(c.logLine);
            auto s = Source(tag, "TOTAL");
            EXPECT_TRUE(Fill(*s, Day(15), Day(16))) << c.logLine;
            EXPECT_EQ(Value(*s, Day(15), Day(16)), day) << c.text;
            EXPECT_EQ(Value(*s, Day(15, 11), Day(15, 12)), hour);
            s->PrepareForNextVariable();
            EXPECT_EQ(Value(*s, Day(15), Day(16)), day);
            EXPECT_TRUE(activity.lines.empty()) << activity.lines.front();
            EXPECT_GT(LogCount(c.logLine), logged) << c.logLine;
        }
    }
}

namespace {

// A cache whose look-ups run `fault` first: what the file system or memory
// running out would throw under the reader.
struct FailingCache : ParsedFileCache {
    std::function<void()> fault;
    Lookup Get(const std::string& path, const LineLayout& layout) override {
        if (fault) fault();
        return ParsedFileCache::Get(path, layout);
    }
    DecodedLookup GetDecoded(const std::string& path, const DecodeSpec& spec) override {
        if (fault) fault();
        return ParsedFileCache::GetDecoded(path, spec);
    }
};

}  // namespace

// Whatever a read throws (memory running out above all) makes an execution
// error of the call, reported with its cause, and the next call reads afresh.
TEST_P(ReadsFiles, AnythingThrownByTheReadIsAnExecutionError) {
    Write("a.csv", "Date,Time,FT101\n03/15/2024,10:00,1\n03/15/2024,11:00,2\n");
    auto failing = std::make_shared<FailingCache>();
    cache = failing;
    struct Case {
        const char* what;
        std::function<void()> fault;
        const char* report;
    } cases[] = {
        {"bad_alloc", [] { throw std::bad_alloc(); }, "Error while reading source data: out of memory"},
        {"ZepError", [] { throw ZepError(75, "Cannot read a.csv: Input/output error"); },
         "Error while reading source data: 75 - Cannot read a.csv: Input/output error"},
        {"runtime_error", [] { throw std::runtime_error("disk on fire"); },
         "Error while reading source data: disk on fire"},
        {"int", [] { throw 42; }, "Error while reading source data: an unknown error"},
    };
    enum class Call { CacheFill, Double, Text };
    for (const auto& c : cases) {
        for (const Call call : {Call::CacheFill, Call::Double, Call::Text}) {
            activity.lines.clear();
            auto s = Source("FT101", "LAST");
            s->StartDate(Day(15));
            s->enddate(Day(16));
            failing->fault = c.fault;
            bool err = false;
            switch (call) {
                case Call::CacheFill:
                    EXPECT_TRUE(s->CacheFill(err));
                    break;
                case Call::Double:
                    EXPECT_TRUE(s->GetDoubleResult(err).isEmpty());
                    break;
                case Call::Text:
                    EXPECT_TRUE(s->GetTextResult(err).isEmpty());
                    break;
            }
            EXPECT_TRUE(err) << c.what << " call " << static_cast<int>(call);
            EXPECT_TRUE(activity.Has(c.report)) << c.what << " call " << static_cast<int>(call);
            // The retry of the import reads again and gets the value.
            failing->fault = nullptr;
            if (call == Call::CacheFill) {
                EXPECT_TRUE(Fill(*s, Day(15), Day(16)));
            }
            EXPECT_EQ(Value(*s, Day(15), Day(16)), LooseValue(2.0)) << c.what;
        }
    }
}

// A statistic that has no value for its window (here a filter value that is
// no number) reads the data well: no value, no execution error, a log line.
TEST_P(ReadsFiles, StatisticWithoutValueIsNoExecutionError) {
    Write("a.csv", "Date,Time,FT101,PUMP\n03/15/2024,10:00,1,1\n");
    auto s = Source(TagRead("FT101", "TOTAL", "PUMP", "=", "on"));
    EXPECT_TRUE(Value(*s, Day(15), Day(16)).isNull());
    EXPECT_TRUE(
        LogHas("No value of TOTAL for FT101 from 03/15/2024 00:00:00 to 03/16/2024 00:00:00: 13 - Type "
               "mismatch"));
}

TEST_P(ReadsFiles, TagFolderPrefix) {
    std::filesystem::create_directory(data.file("AREA1"));
    WriteText(data.file("AREA1/a.csv"), "Date,Time,FT101\n03/15/2024,10:00,6\n");
    Write("a.csv", "Date,Time,FT101\n03/15/2024,10:00,1\n");
    auto s = Source("AREA1@@FT101");
    EXPECT_EQ(s->SourceTag(), "FT101");
    EXPECT_EQ(s->SourceFolder(), data.path() + "\\AREA1\\");
    EXPECT_EQ(Value(*s, Day(15), Day(16)), LooseValue(6.0));
    s->StartDate(Day(15));
    EXPECT_EQ(s->LogCustomSourceQuery().substr(0, 19), "[SourceTag:] FT101\t");
    // A prefix naming no folder: no files, no value.
    auto missing = Source("AREA2@@FT101");
    EXPECT_TRUE(Value(*missing, Day(15), Day(16)).isNull());
}

// Automatic reads every line where the log takes a line for each data line,
// which a decoded read would leave out.
TEST_F(Reader, AutomaticReadsEveryLineWhereTheLogTakesEveryLine) {
    struct Case {
        const char* format;
        int verbosity;
        const char* text;
        const char* logLine;
    } cases[] = {
        {"WIDE", 9, "Date,Time,FT101\n03/15/2024,10:00,11\n", "Data line: 03/15/2024,10:00,11"},
        {"NARROW", 7, "Date,Time,Tag,Value\n03/15/2024,10:00,FT101,12\n",
         "Uploaded to memory: 3/15/2024 10:00:00 AM, 12, "},
    };
    Set("X27350\\DATA\\TAG_COL", "3");
    Set("X27350\\DATA\\RESULT_COL", "4");
    for (const auto& c : cases) {
        Set("X27350\\SOURCE_DATA_FORMAT", c.format);
        pw.gLog.Verbosity(c.verbosity);
        Write("a.csv", c.text);
        auto s = Source("FT101", "TOTAL");
        Value(*s, Day(15), Day(16));
        EXPECT_TRUE(LogHas(c.logLine)) << c.format;
    }
}

TEST_F(Reader, Validation) {
    struct Case {
        const char* stat;
        const char* tag;
        bool ok;
        const char* message;
    } cases[] = {
        {"average", "FT101", true, ""},
        {"TIMEGT5", "FT101", true, ""},
        {"TIMEEQ(2)", "FT101", true, ""},
        {"CYCLESTO", "FT101", false, "Validation Error : Unsupported Statistic 'CYCLESTO'"},
        {"AVERAGE ", "FT101", false, "Validation Error : Unsupported Statistic 'AVERAGE '"},
        {"AVERAGE", "", false, "Validation Error : Must provide a non-empty Scada Tag"},
        {"AVERAGE", "AREA1@@", false, "Validation Error : Must provide a non-empty Scada Tag"},
    };
    for (const auto& c : cases) {
        CustomSource s(pw, cache);
        s.VariableSettings(TagRead(c.tag, c.stat));
        EXPECT_EQ(s.Validate(), c.ok) << c.stat << " " << c.tag;
        EXPECT_EQ(s.ValidationMessage(), c.message);
        EXPECT_EQ(s.Engine() != nullptr, c.ok);
        if (!c.ok) {
            EXPECT_TRUE(activity.Has(c.message));
        }
    }
}

TEST_F(Reader, QueryLine) {
    VariableReadSettings read = TagRead("FT101", "AVERAGE", "P1", ">", "3");
    read.lowRange = LooseValue(-1.5);
    read.deadBand = LooseValue("2");
    auto s = Source(read);
    s->StartDate(At(2024, 3, 5, 14, 0, 0));
    s->enddate(At(2024, 3, 5, 15, 0, 0));
    EXPECT_EQ(s->LogCustomSourceQuery(),
              "[SourceTag:] FT101\t[SourceStat:] AVERAGE\t[Date >= :] 03/05/2024 14:00:00 [ AND Date < :] "
              "03/05/2024 15:00:00\t[LowRange:] -1.5\t[HighRange:] \t[DeadBand:] 2\t[FilterTag:] P1\t[FilterOp:] >\t");
}

TEST_P(ReadsFiles, HoldFlagAndLastDataDate) {
    pw.gNTServiceMode = true;
    Write("a.csv", "Date,Time,FT101,STATE\n03/15/2024,09:30,1,OK\n");
    CustomSource s(pw, cache);
    s.ReadPath(path);
    auto variable = [&](const char* tag, const char* stat) {
        s.PrepareForNextVariable();
        s.VariableSettings(TagRead(tag, stat));
        ASSERT_TRUE(s.Validate());
    };
    s.PrepareForNextFacility(0, 0, 0);
    variable("STATE", "FIRST");
    EXPECT_EQ(Value(s, Day(15), Day(16), true), LooseValue("OK"));
    EXPECT_TRUE(s.HoldLastRunDate());  // text never releases the hold
    EXPECT_TRUE(LogHas("Last Run Date was not changed because there were no data updates"));

    s.PrepareForNextFacility(0, 0, 0);
    variable("FT101", "AVERAGE");
    EXPECT_TRUE(Value(s, Day(14), Day(15)).isNull());
    EXPECT_EQ(Value(s, Day(15, 9), Day(15, 10)), LooseValue(1.0));
    EXPECT_TRUE(Value(s, Day(14), Day(15)).isNull());  // an earlier slot does not move the date back
    EXPECT_FALSE(s.HoldLastRunDate());
    LooseValue next;
    EXPECT_EQ(s.GetCustomLastRunDate(next), DateTime());
    EXPECT_EQ(next, LooseValue("03/15/2024"));

    // A new facility starts over, without an engine until the next Validate.
    s.PrepareForNextFacility(0, 0, 0);
    EXPECT_TRUE(s.HoldLastRunDate());
    EXPECT_EQ(s.LastDataDate(), DateTime());
    EXPECT_EQ(s.Engine(), nullptr);
}

TEST_P(ReadsFiles, NarrowFileWithMixedTags) {
    Set("X27350\\SOURCE_DATA_FORMAT", "NARROW");
    Set("X27350\\DATA\\DATETIMEONECOLUMN", "TRUE");
    Set("X27350\\DATA\\TAG_COL", "2");
    Set("X27350\\DATA\\RESULT_COL", "3");
    Write("a.csv",
          "DateTime,Tag,Value\n"
          "03/15/2024 10:00,FT101,10\n"
          "03/15/2024 10:00,PUMP,1\n"
          "03/15/2024 10:01,FT101,20\n"
          "03/15/2024 10:01,PUMP,0\n"
          "03/15/2024 10:02,VALVE,OFF\n"
          "03/15/2024 10:02,PUMP,1\n"
          "03/15/2024 10:02,FT101,30\n");
    auto s = Source(TagRead("FT101", "TOTAL", "PUMP", "=", "1"));
    ASSERT_TRUE(Fill(*s, Day(15), Day(16)));
    EXPECT_EQ(Value(*s, Day(15), Day(16)), LooseValue(40.0));
    EXPECT_EQ(activity.lines, (std::vector<std::string>{"Bad data from input, not numeric: OFF",
                                                        "Error in data from a.csv on line: 03/15/2024 10:02,VALVE,OFF "
                                                        "(line 6: value in column 3 is not a number)"}));
    s->PrepareForNextVariable();
    EXPECT_EQ(Value(*s, Day(15, 10, 1), Day(15, 10, 3)), LooseValue(30.0));
}

TEST_P(ReadsFiles, SlotsOfOneVariableReadTheFolderOnce) {
    pw.gLog.Verbosity(1);
    Write("a.csv", "Date,Time,FT101\n03/15/2024,10:00,1\n03/15/2024,11:00,2\n03/15/2024,12:00,4\n");
    auto s = Source("FT101", "TOTAL");
    EXPECT_EQ(Value(*s, Day(15, 10), Day(15, 11)), LooseValue(1.0));
    EXPECT_EQ(cache->ParseCount(), 1u);

    // The slots that follow go on with what the first one found.
    Write("a.csv", "Date,Time,FT101\n03/15/2024,10:00,1\n03/15/2024,11:00,20\n03/15/2024,12:00,40\n");
    Write("b.csv", "Date,Time,FT101\n03/15/2024,12:30,8\n");
    EXPECT_EQ(Value(*s, Day(15, 11), Day(15, 12)), LooseValue(2.0));
    EXPECT_EQ(Value(*s, Day(15, 12), Day(15, 13)), LooseValue(4.0));
    EXPECT_EQ(cache->ParseCount(), 1u);

    // A window that does not follow the last, a new variable, or changed
    // settings look at the folder again.
    EXPECT_EQ(Value(*s, Day(15, 12), Day(15, 13)), LooseValue(48.0));
    Write("b.csv", "Date,Time,FT101\n03/15/2024,12:30,16\n");
    s->PrepareForNextVariable();
    EXPECT_EQ(Value(*s, Day(15, 12), Day(15, 13)), LooseValue(56.0));
    Write("b.csv", "Date,Time,FT101\n03/15/2024,12:30,32\n03/15/2024,13:30,64\n03/15/2024,14:30,128\n");
    EXPECT_TRUE(Value(*s, Day(15, 13), Day(15, 14)).isNull());
    Set("X27350\\SEARCH_ALL_FILES_4_TAGS", "TRUE");
    EXPECT_EQ(Value(*s, Day(15, 14), Day(15, 15)), LooseValue(128.0));
}

TEST_P(ReadsFiles, SourceRootIsCheckedOncePerWalk) {
    Write("a.csv", "Date,Time,FT101\n03/15/2024,10:00,1\n03/15/2024,11:00,2\n");
    auto s = Source("FT101", "TOTAL");
    EXPECT_EQ(Value(*s, Day(15, 10), Day(15, 11)), LooseValue(1.0));
    // The root goes away between two slots: the walk goes on from what it read.
    const std::string moved = data.path() + "-moved";
    std::filesystem::rename(data.path(), moved);
    EXPECT_EQ(Value(*s, Day(15, 11), Day(15, 12)), LooseValue(2.0));
    // A new walk finds it missing.
    s->PrepareForNextVariable();
    s->StartDate(Day(15, 11));
    s->enddate(Day(15, 12));
    bool err = false;
    EXPECT_TRUE(s->GetDoubleResult(err).isEmpty());
    EXPECT_TRUE(err);
    std::filesystem::rename(moved, data.path());
    EXPECT_EQ(Value(*s, Day(15, 11), Day(15, 12)), LooseValue(2.0));
}
