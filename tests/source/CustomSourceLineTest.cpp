// The line parsers and the column finder, one line at a time.
#include <gtest/gtest.h>

#include "source/CustomSource.h"
#include "source/SourceFixture.h"

namespace {

// The per-line log lines are part of what is checked here.
struct LineParsers : SourceFixture {
    // Every test starts with the date in column 1 and the time in column 2, so a wide line reads
    // as date, time, value and then any further fields; tests that change these settings set them
    // back before they finish.
    LineParsers() {
        // Verbosity 9 makes the parsers write their per-line messages, such as "Uploaded to
        // memory" and the "ERROR: in" lines, which LogHas looks for.
        pw.gLog.Verbosity(9);
        Set("X27350\\DATA\\DATE_COL", "1");
        Set("X27350\\DATA\\TIME_COL", "2");
    }
    // The window is 14:00 to 15:00 on 15 March 2024; the source format setting is written before
    // the source object is built.
    std::unique_ptr<CustomSource> Make(bool wide = true) {
        Set("X27350\\SOURCE_DATA_FORMAT", wide ? "WIDE" : "NARROW");
        auto s = std::make_unique<CustomSource>(pw);
        s->StartDate(At(2024, 3, 15, 14, 0));
        s->enddate(At(2024, 3, 15, 15, 0));
        return s;
    }
    // Wide line into the array: (stop, ok).
    std::pair<bool, bool> Wide(CustomSource& s, const std::string& line, long col = 3, long filter = -1) {
        // Both flags start at the opposite of the usual result (no stop, ok), so an expected
        // (false, true) can only come from the parser writing both flags.
        bool stop = true, ok = false;
        s.BuildDataArrayWide(line, col, filter, stop, ok);
        return {stop, ok};
    }
    bool Narrow(CustomSource& s, const std::string& line) {
        bool ok = false;
        // Narrow lines always take the tag from column 3 and the value from column 4.
        s.BuildDataArrayNarrow(line, 3, 4, ok);
        return ok;
    }
};

}  // namespace

// Lines at 14:05:10 and 14:05:50 fall in the same minute, so they share one record stamped
// 14:05:00, and the second line replaces both the value and the filter value.
TEST_F(LineParsers, SameMinuteUpdatesTheRecord) {
    auto s = Make();
    EXPECT_EQ(Wide(*s, "03/15/2024,14:05:10,1.5,7", 3, 4), std::make_pair(false, true));
    EXPECT_EQ(Wide(*s, "03/15/2024,14:05:50,2.5,ON", 3, 4), std::make_pair(false, true));
    ASSERT_EQ(s->DataArray().size(), 1u);
    EXPECT_EQ(s->DataArray()[0].TimeStamp, At(2024, 3, 15, 14, 5));
    EXPECT_EQ(s->DataArray()[0].SourceValue, LooseValue(2.5));
    EXPECT_EQ(s->DataArray()[0].FilterValue, LooseValue("ON"));
    // The log shows the stored stamp in 12-hour form with the seconds dropped.
    EXPECT_TRUE(LogHas("*** Uploaded to memory: 3/15/2024 2:05:00 PM, 1.5, 7"));
    EXPECT_TRUE(LogHas("*** Updated memory to: 3/15/2024 2:05:00 PM, 2.5, ON"));
    // index starts at 7 to show that FindDateIndex overwrites it: a minute that is held returns
    // false with its position (0), and a minute that is not held returns true with -1.
    long index = 7;
    EXPECT_FALSE(s->FindDateIndex(At(2024, 3, 15, 14, 5), index));
    EXPECT_EQ(index, 0);
    EXPECT_TRUE(s->FindDateIndex(At(2024, 3, 15, 14, 6), index));
    EXPECT_EQ(index, -1);
}

// A blank value is logged and skipped, wherever it falls in time.
TEST_F(LineParsers, WideWindowBlankValuesAndStop) {
    auto s = Make();
    struct Case {
        const char* line;
        bool stop;
        bool ok;
    } cases[] = {
        {"03/15/2024,13:59:59,1", false, true},  // before the window: nothing
        {"03/15/2024,14:00:00,2", false, true},  // start included
        {"03/15/2024,14:30,  ", false, true},    // blank value skipped
        {"03/15/2024,15:00:30,3", false, true},  // end minute stored
        {"03/15/2024,15:01,   ", false, true},   // blank after the end does not stop
        {"03/15/2024,15:01,text", true, true},   // the next value after the end does
        {"03/15/2024,14:59:59,TEXT", false, true},
    };
    // All the cases run in order on one source, so records pile up; a line that returns stop does
    // not block the lines after it, as the 14:59:59 case shows.
    for (const auto& c : cases) EXPECT_EQ(Wide(*s, c.line), std::make_pair(c.stop, c.ok)) << c.line;
    // Three records are stored: 14:00 (value 2), 15:00:30 stamped 15:00, and 14:59:59 stamped
    // 14:59, because seconds are cut off, not rounded.
    ASSERT_EQ(s->DataArray().size(), 3u);
    EXPECT_EQ(s->DataArray()[0].SourceValue, LooseValue(2.0));
    EXPECT_EQ(s->DataArray()[1].TimeStamp, At(2024, 3, 15, 15, 0));
    EXPECT_EQ(s->DataArray()[2].TimeStamp, At(2024, 3, 15, 14, 59));  // seconds 59 keep their minute
    EXPECT_EQ(s->DataArray()[2].SourceValue, LooseValue("TEXT"));
    // A filter column of -1 reads no filter, which leaves FilterValue null.
    EXPECT_TRUE(s->DataArray()[2].FilterValue.isNull());
    EXPECT_TRUE(LogHas("Blank value for column 3"));
}

// A broken line is refused with what is wrong with it, in the same words for
// both formats: first the parser's own message (a line it cannot take apart
// goes to the session log as its run-time error), then the line with the
// reason after it.
TEST_F(LineParsers, BrokenLinesAreRejectedWithWhatIsWrong) {
    struct Case {
        bool wide;
        const char* line;
        long col;
        long filter;
        const char* parser;  // the parser's message in the activity, or its "ERROR: in" line in the log
        const char* message;
    } cases[] = {
        {true, "03/15/2024,25:00,1", 3, -1, "Bad date from input: 03/15/2024 and/or time: 25:00",
         "Error in data on line: 03/15/2024,25:00,1 (bad time in column 2)"},
        {true, "13/45/2024,14:05,1", 3, -1, "Bad date from input: 13/45/2024 and/or time: 14:05",
         "Error in data on line: 13/45/2024,14:05,1 (bad date in column 1)"},
        {true, "noday,notime,1", 3, -1, "Bad date from input: noday and/or time: notime",
         "Error in data on line: noday,notime,1 (bad date and time in columns 1 and 2)"},
        {true, "03/15/2024", 3, -1, "ERROR: in BuildDataArrayWide(9) no column 2 for the time, the line has 1 field",
         "Error in data on line: 03/15/2024 (no column 2 for the time, the line has 1 field)"},
        {true, "", 3, -1, "ERROR: in BuildDataArrayWide(9) empty line", "Error in data on line:  (empty line)"},
        {true, "03/15/2024,14:05", 3, -1,
         "ERROR: in BuildDataArrayWide(9) no column 3 for the value, the line has 2 fields",
         "Error in data on line: 03/15/2024,14:05 (no column 3 for the value, the line has 2 fields)"},
        {true, "03/15/2024,14:05,1", 3, 5,
         "ERROR: in BuildDataArrayWide(9) no column 5 for the filter value, the line has 3 fields",
         "Error in data on line: 03/15/2024,14:05,1 (no column 5 for the filter value, the line has 3 fields)"},
        {true, "03/15/2024,14:05,1", 0, -1,
         "ERROR: in BuildDataArrayWide(9) no column 0 for the value, the line has 3 fields",
         "Error in data on line: 03/15/2024,14:05,1 (no column 0 for the value, the line has 3 fields)"},
        {false, "03/15/2024,25:09,LT202,1", 3, 4, "Bad date from input: 03/15/2024 and/or time: 25:09",
         "Error in data on line: 03/15/2024,25:09,LT202,1 (bad time in column 2)"},
        {false, "03/15/2024,14:09", 3, 4,
         "ERROR: in BuildDataArrayNarrow(9) no column 3 for the tag, the line has 2 fields",
         "Error in data on line: 03/15/2024,14:09 (no column 3 for the tag, the line has 2 fields)"},
        {false, "03/15/2024,14:09,LT202", 3, 4,
         "ERROR: in BuildDataArrayNarrow(9) no column 4 for the value, the line has 3 fields",
         "Error in data on line: 03/15/2024,14:09,LT202 (no column 4 for the value, the line has 3 fields)"},
        {false, "03/15/2024,14:09,LT202,OFF", 3, 4, "Bad data from input, not numeric: OFF",
         "Error in data on line: 03/15/2024,14:09,LT202,OFF (value in column 4 is not a number)"},
    };
    // Each case gets a fresh source, so no records or messages carry over from one case to the
    // next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        auto s = Make(c.wide);
        // The narrow cases use LT202 as the source tag.
        s->VariableSettings(TagRead("LT202", ""));
        // The activity is cleared so that only this line's messages are compared.
        activity.lines.clear();
        // ok starts true so that the test sees the parser clear it; stop must also come back false
        // for a rejected wide line.
        bool stop = true, ok = true;
        if (c.wide) {
            s->BuildDataArrayWide(c.line, c.col, c.filter, stop, ok);
            EXPECT_FALSE(stop);
        } else {
            s->BuildDataArrayNarrow(c.line, c.col, c.filter, ok);
        }
        EXPECT_FALSE(ok);
        // When the parser's message begins with "ERROR: in", it goes to the log, and only the
        // line-and-reason message reaches the activity; otherwise both messages reach the
        // activity, in that order.
        if (std::string(c.parser).rfind("ERROR: in ", 0) == 0) {
            EXPECT_TRUE(LogHas(c.parser));
            EXPECT_EQ(activity.lines, std::vector<std::string>{c.message});
        } else {
            EXPECT_EQ(activity.lines, (std::vector<std::string>{c.parser, c.message}));
        }
        EXPECT_TRUE(s->DataArray().empty());
    }
    // A blank value never looks at the filter column.
    auto s = Make();
    // Column 9 lies past the line's three fields, yet the line is accepted, because the blank
    // value is skipped before the filter column is read.
    EXPECT_EQ(Wide(*s, "03/15/2024,14:05, ", 3, 9), std::make_pair(false, true));
    EXPECT_TRUE(s->DataArray().empty());
}

// Settings that cannot date any line are named as the fault.
TEST_F(LineParsers, UnusableDateSettingsAreTheReason) {
    struct Case {
        const char* key;
        const char* value;
        const char* reason;
    } cases[] = {
        {"X27350\\DATA\\DATE_COL", "x", "the date column setting is not a number"},
        {"X27350\\DATA\\TIME_COL", "two", "the time column setting is not a number"},
        {"X27350\\DATA\\DATETIMEONECOLUMN", "maybe",
         "the setting of date and time in one column is neither TRUE nor FALSE"},
        {"X27350\\DATA\\TIME_COL", "1", "date in column 1 and time in column 1 make no date/time"},
    };
    // Each case breaks one date setting; 171 to 173 restore all three afterwards, so every case
    // starts from usable settings.
    for (const auto& c : cases) {
        Set(c.key, c.value);
        auto s = Make();
        activity.lines.clear();
        // Bad settings give ok false but no stop, and the activity names the setting as the
        // reason, not the line.
        EXPECT_EQ(Wide(*s, "03/15/2024 14:05,x,4"), std::make_pair(false, false)) << c.value;
        EXPECT_EQ(activity.lines, std::vector<std::string>{
                                      std::string("Error in data on line: 03/15/2024 14:05,x,4 (") + c.reason + ")"});
        EXPECT_TRUE(LogHas(std::string("ERROR: in BuildDataArrayWide(13) ") + c.reason)) << c.reason;  // type mismatch
        Set("X27350\\DATA\\DATE_COL", "1");
        Set("X27350\\DATA\\TIME_COL", "2");
        Set("X27350\\DATA\\DATETIMEONECOLUMN", "FALSE");
    }
}

// When date and time share column 1, a "YYYY-MM-DD HH:MM:SS" field is accepted and the seconds are
// dropped (14:05:59 becomes 14:05).
TEST_F(LineParsers, DateAndTimeInOneColumn) {
    Set("X27350\\DATA\\DATETIMEONECOLUMN", "TRUE");
    auto s = Make();
    EXPECT_EQ(Wide(*s, "2024-03-15 14:05:59,x,4"), std::make_pair(false, true));
    EXPECT_EQ(Wide(*s, "someday,x,4"), std::make_pair(false, false));
    EXPECT_EQ(activity.lines,
              (std::vector<std::string>{"Bad date/time from input:someday",
                                        "Error in data on line: someday,x,4 (bad date/time in column 1)"}));
    ASSERT_EQ(s->DataArray().size(), 1u);
    EXPECT_EQ(s->DataArray()[0].TimeStamp, At(2024, 3, 15, 14, 5));
}

TEST_F(LineParsers, NarrowLinesOfTheSourceAndFilterTags) {
    auto s = Make(false);
    s->VariableSettings(TagRead("FT101", "", "PUMP1"));
    // The PUMP1 filter line comes first and opens the 14:05 record with an empty source value; the
    // FT101 line at 14:05:30 then fills the same record with 12.5.
    EXPECT_TRUE(Narrow(*s, "03/15/2024,14:05,PUMP1,1"));  // filter first: empty source value
    EXPECT_TRUE(Narrow(*s, "03/15/2024,14:05:30,FT101,12.5"));
    EXPECT_TRUE(Narrow(*s, "03/15/2024,14:06, ft101 ,3"));  // letter case differs: not stored
    EXPECT_TRUE(Narrow(*s, "03/15/2024,14:07, FT101 ,4"));  // blanks around the tag do not matter
    EXPECT_TRUE(Narrow(*s, "03/15/2024,16:07,FT101,5"));    // no end test in this format
    EXPECT_TRUE(Narrow(*s, "03/15/2024,13:07,FT101,6"));    // before the start: nothing
    EXPECT_TRUE(Narrow(*s, "03/15/2024,14:08,   ,x"));      // blank tag: skipped
    // LT202 is neither the source tag nor the filter tag, yet its non-numeric value still fails
    // the line, so the number check runs whatever the tag.
    EXPECT_FALSE(Narrow(*s, "03/15/2024,14:09,LT202,OFF"));

    const auto& a = s->DataArray();
    // Three records are kept: 14:05 (12.5, filter 1), 14:07 (4) and 16:07 (5); the lines with the
    // wrong letter case, before the start, or with a blank tag add nothing.
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].TimeStamp, At(2024, 3, 15, 14, 5));
    EXPECT_EQ(a[0].SourceValue, LooseValue(12.5));
    EXPECT_EQ(a[0].FilterValue, LooseValue(1.0));
    EXPECT_EQ(a[1].SourceValue, LooseValue(4.0));
    // No PUMP1 line exists for 14:07, so its filter value is empty in this format, not null as in
    // the wide test above.
    EXPECT_TRUE(a[1].FilterValue.isEmpty());
    EXPECT_EQ(a[2].TimeStamp, At(2024, 3, 15, 16, 7));
}

TEST_F(LineParsers, NarrowFilterOnlyMinuteHasAnEmptySourceValue) {
    auto s = Make(false);
    s->VariableSettings(TagRead("FT101", "", "PUMP1"));
    EXPECT_TRUE(Narrow(*s, "03/15/2024,14:05,PUMP1,1"));
    ASSERT_EQ(s->DataArray().size(), 1u);
    EXPECT_TRUE(s->DataArray()[0].SourceValue.isEmpty());
    EXPECT_EQ(s->DataArray()[0].FilterValue, LooseValue(1.0));
}

// Names match without regard to letter case, and the first match wins (FT101 in column 3 before
// Ft101); a name that is not found gives -1 and a log line; a number is taken as the column
// itself, even with an empty header; a quoted header field with a blank before it still matches.
TEST_F(LineParsers, ColumnNumbers) {
    auto s = Make();
    EXPECT_EQ(s->GetColumnNumber("ft101", "Date,Time,FT101,Ft101"), 3);
    EXPECT_EQ(s->GetColumnNumber("LT202", "Date,Time,FT101"), -1);
    EXPECT_TRUE(LogHas("Did not find: LT202"));
    EXPECT_EQ(s->GetColumnNumber("4", ""), 4);
    EXPECT_EQ(s->GetColumnNumber("FT 101", "Date, \"FT 101\""), 2);
    // The delimiter is changed after s was made and the column is still found, so GetColumnNumber
    // reads its settings when it is called; a tab still splits "A\tB" while the delimiter is ";".
    Set("X27350\\DATA_DELIMITER", ";");
    EXPECT_EQ(s->GetColumnNumber("B", "A\tB"), 2);
    // In the narrow format the tag column setting is returned for any name and header, and here
    // too the setting is read at call time, after the source was built.
    auto n = Make(false);
    Set("X27350\\DATA\\TAG_COL", "5");
    EXPECT_EQ(n->GetColumnNumber("anything", "whatever"), 5);
}

// SortArrayDates fills SortedDataArray in time order (14:10, 14:20, 14:30) and leaves DataArray in
// reading order.
TEST_F(LineParsers, SortArrayDatesOrdersACopy) {
    auto s = Make();
    Wide(*s, "03/15/2024,14:30,1");
    Wide(*s, "03/15/2024,14:10,2");
    Wide(*s, "03/15/2024,14:20,3");
    s->SortArrayDates();
    ASSERT_EQ(s->SortedDataArray().size(), 3u);
    EXPECT_EQ(s->SortedDataArray()[0].SourceValue, LooseValue(2.0));
    EXPECT_EQ(s->SortedDataArray()[2].SourceValue, LooseValue(1.0));
    EXPECT_EQ(s->DataArray()[0].SourceValue, LooseValue(1.0));
}
