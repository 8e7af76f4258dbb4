// The reader over data files: file selection, headers, formats, failures,
// value requests with and without a cache fill, and the facility end.
#include <gtest/gtest.h>

#include <filesystem>

#include "source/CustomSource.h"
#include "source/SourceFixture.h"

namespace {

struct Reader : SourceFixture {
    Reader() {
        Set("X27350\\DATA\\DATE_COL", "1");
        Set("X27350\\DATA\\TIME_COL", "2");
    }
    std::unique_ptr<CustomSource> Source(const std::string& tag, const std::string& stat = "AVERAGE") {
        auto s = std::make_unique<CustomSource>(pw, cache);
        s->ReadPath(path);
        s->SourceStatistic(stat);
        s->SourceTag(tag);
        EXPECT_TRUE(s->Validate());
        return s;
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
    auto s = Source("FT101");
    s->FilterTag("AREA9@@pump");  // the prefix is dropped, the files stay the source tag's
    s->FilterOp("=");
    s->FilterValue("1");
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
    pw.gLog.Verbosity(7);  // a wide line's bad date is reported at level 7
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
    EXPECT_TRUE(activity.Has("Bad date from input: 03/15/2024 and/or time: later"));
    EXPECT_TRUE(activity.Has("Error in data from a.csv on line: 03/15/2024,later,2"));
    EXPECT_TRUE(activity.Has("Error in data from a.csv on line: "));
    EXPECT_TRUE(activity.Has("Error in data from a.csv on line: 03/15/2024,10:02"));
    EXPECT_TRUE(LogHas("ERROR: in BuildDataArrayWide(9) Subscript out of range"));
}

TEST_P(ReadsFiles, LineEndsByteOrderMarkAndEightBitText) {
    Write("crlf.csv", "\xEF\xBB\xBF" "Date,Time,FT101\r\n03/15/2024,10:00,1\r\n03/15/2024,10:01,2");
    Write("lf.csv", "Date,Time,ft101\n03/15/2024,10:02,4\n");
    Write("latin.csv", "Date,Time,D\xE9" "bit\n03/15/2024,10:03,8\n");
    auto s = Source("FT101", "TOTAL");
    EXPECT_EQ(Value(*s, Day(15), Day(16)), LooseValue(7.0));
    auto latin = Source("d\xE9" "bit", "TOTAL");  // letters outside ASCII compare exactly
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

TEST_P(ReadsFiles, FailedReadIsReportedAsAnExecutionError) {
    Set("X27350\\NUMBER_HEADER_ROWS", "3");
    Write("a.csv", "Date,Time,FT101\n03/15/2024,10:00,1\n");
    auto s = Source("FT101");
    bool err = false;
    s->StartDate(Day(15));
    s->enddate(Day(16));
    EXPECT_FALSE(s->CacheFill(err));
    EXPECT_TRUE(err);
    EXPECT_TRUE(Value(*s, Day(15), Day(16)).isNull());
    EXPECT_TRUE(activity.Has("Execution Error occured reading source data - \r\nEnsure tag (FT101) is valid and there "
                             "are data files for this tag"));
    Set("X27350\\NUMBER_HEADER_ROWS", "1");
    Set("X27350\\DATA\\RESULT_COL", "x");
    Set("X27350\\SOURCE_DATA_FORMAT", "NARROW");
    auto narrow = Source("FT101");
    narrow->StartDate(Day(15));
    narrow->enddate(Day(16));
    EXPECT_FALSE(narrow->CacheFill(err));
    EXPECT_TRUE(err);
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
    struct Case { const char* format; int verbosity; const char* text; const char* logLine; } cases[] = {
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
    struct Case { const char* stat; const char* tag; bool ok; const char* message; } cases[] = {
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
        s.SourceStatistic(c.stat);
        s.SourceTag(c.tag);
        EXPECT_EQ(s.Validate(), c.ok) << c.stat << " " << c.tag;
        EXPECT_EQ(s.ValidationMessage(), c.message);
        EXPECT_EQ(s.Engine() != nullptr, c.ok);
        if (!c.ok) {
            EXPECT_TRUE(activity.Has(c.message));
        }
    }
}

TEST_F(Reader, QueryLine) {
    auto s = Source("FT101");
    s->StartDate(At(2024, 3, 5, 14, 0, 0));
    s->enddate(At(2024, 3, 5, 15, 0, 0));
    s->LowRangeFilter(LooseValue(-1.5));
    s->DeadBand(LooseValue("2"));
    s->FilterTag("P1");
    s->FilterOp(">");
    s->FilterValue("3");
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
        s.SourceStatistic(stat);
        s.SourceTag(tag);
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
    auto s = Source("FT101", "TOTAL");
    s->FilterTag("PUMP");
    s->FilterOp("=");
    s->FilterValue("1");
    ASSERT_TRUE(Fill(*s, Day(15), Day(16)));
    EXPECT_EQ(Value(*s, Day(15), Day(16)), LooseValue(40.0));
    EXPECT_TRUE(activity.Has("Bad data from input, not numeric: OFF"));
    EXPECT_TRUE(activity.Has("Error in data from a.csv on line: 03/15/2024 10:02,VALVE,OFF"));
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
