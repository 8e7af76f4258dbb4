/*
 * Exercises CommonTypeArrayStat, which collects rows of timestamp, source value and filter value
 * and reduces them to one numeric or text statistic. Settings such as the statistic name, range
 * limits, dead band, filter tag, operator and value are made first. `Init` then clears the rows,
 * rows arrive via `AddRecord` or in place via `AddRecords`, and `ReturnStatNumericValue` or
 * `ReturnStatTextValue` runs a pass over them. The helpers load rows one minute apart and pass
 * them through a fresh or preconfigured engine. A second group of tests checks the log lines the
 * engine writes at each verbosity.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "base/ZepError.h"
#include "foundation/ZEPLoggerTXT.h"
#include "import/CommonTypeArrayStat.h"
#include "support/TestSupport.h"

namespace {

// Null and Empty are distinct LooseValue states, and several cases treat them differently.
const LooseValue Null = LooseValue::null();
const LooseValue Empty{};

// `m` minutes after 14:00 on a fixed day.
DateTime Minute(int m) { return DateTime::fromParts(2024, 3, 15, 14, 0, 0).addMinutes(m); }

struct Row {
    LooseValue source;
    LooseValue filter{};
};

// Fills an engine with rows one minute apart, starting at 14:00.
void Load(CommonTypeArrayStat& e, const std::vector<Row>& rows) {
    // `Init` empties the row list but keeps the settings made earlier (see RowList).
    e.Init();
    for (size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(e.AddRecord(Minute(static_cast<int>(i)), rows[i].source, rows[i].filter));
    }
}

std::vector<Row> Values(std::initializer_list<LooseValue> values) {
    std::vector<Row> rows;
    for (const auto& v : values) rows.push_back({v});
    return rows;
}

// The statistic over the rows, on an engine already set up or a fresh one.
LooseValue Numeric(const std::string& stat, const std::vector<Row>& rows, CommonTypeArrayStat& e) {
    e.SourceStatistic(stat);
    Load(e, rows);
    return e.ReturnStatNumericValue();
}
LooseValue Numeric(const std::string& stat, const std::vector<Row>& rows) {
    CommonTypeArrayStat e;
    return Numeric(stat, rows, e);
}

LooseValue Text(const std::string& stat, const std::vector<Row>& rows, CommonTypeArrayStat& e) {
    e.SourceStatistic(stat);
    Load(e, rows);
    return e.ReturnStatTextValue();
}
LooseValue Text(const std::string& stat, const std::vector<Row>& rows) {
    CommonTypeArrayStat e;
    return Text(stat, rows, e);
}

// Describes a value's kind as well as its content, so failures show, for example, an int versus a
// double of the same number. The order matters: null and empty are checked before the type tests.
std::string Show(const LooseValue& v) {
    if (v.isNull()) return "Null";
    if (v.isEmpty()) return "Empty";
    if (v.isInteger()) return "int " + std::to_string(v.asInteger());
    if (v.isText()) return "text '" + v.text() + "'";
    return "double " + v.toText();
}

}  // namespace

// ---- numeric statistics ------------------------------------------------------

TEST(CommonTypeArrayStat, NumericStatistics) {
    // 5, 3 and 8 give min 3, max 8, total 16, and an average of 16/3.
    const auto five38 = Values({5.0, 3.0, 8.0});
    // DIFF is last minus first. When last is smaller, the meter is taken to have rolled over at
    // 10^k, where k is log10(first) + 0.5 rounded half to even. Here log10(9990) + 0.5 ≈ 4.4996
    // gives k = 4, so 10000 - 9990 + 15 = 25.
    const auto meterRolled = Values({9990.0, 9995.0, 15.0});
    // INVENTORY sums the value reached after each drop: 50→40, 40→10 and 90→80 give 40 + 10 + 80 =
    // 130. The rise from 10 to 90 adds nothing.
    const auto tank = Values({50.0, 40.0, 10.0, 90.0, 80.0});
    // TIMEGT(2), TIMEEQ(2) and TIMELT(2) count samples above, equal to and below 2: 2, 1 and 1. A
    // missing, non-numeric or out-of-order argument gives threshold 0.
    const auto oneToFour = Values({1.0, 2.0, 3.0, 4.0});
    struct Case {
        std::string stat;
        std::vector<Row> rows;
        LooseValue expected;
    } cases[] = {
        {"MINIMUM", five38, 3.0},
        {"MAXIMUM", five38, 8.0},
        {"RANGE", five38, 5.0},
        {"AVERAGE", five38, 16.0 / 3.0},
        {"FIRST", five38, 5.0},
        {"LAST", five38, 8.0},
        {"TOTAL", five38, 16.0},
        {"COUNT", five38, std::int32_t{3}},
        {"average", five38, 16.0 / 3.0},  // the name is upper-cased
        {"RANGE", Values({-2.0, -7.0}), 5.0},
        // a difference without roll-over
        {"DIFF", Values({5.0, 1.0, 8.0}), 3.0},
        {"DIFF", meterRolled, 25.0},                      // 10000 - 9990 + 15
        {"DIFF", Values({950.0, 20.0}), 70.0},            // 1000 - 950 + 20
        {"DIFF", Values({100.0, 5.0}), 5.0},              // log 2 exactly: 2.5 rounds to even 2
        {"DIFF", Values({1000.0, 5.0}), 5.0},             // log just below 3: k = 3
        {"DIFF", Values({10.0, 5.0}), 95.0},              // log 1 exactly: 1.5 rounds to even 2
        {"DIFF", Values({0.5, 0.25}), 1.0 - 0.5 + 0.25},  // log -0.3: k = 0
        {"INVENTORY", tank, 130.0},                       // 40 + 10 + 80
        {"TIMEGT(2)", oneToFour, 2.0},
        {"TIMEEQ(2)", oneToFour, 1.0},
        {"TIMELT(2)", oneToFour, 1.0},
        {"TIMEGT", oneToFour, 4.0},   // no argument: threshold 0
        {"TIMEGT5", oneToFour, 4.0},  // no parenthesis: threshold 0
        {"TIMEGT(abc)", oneToFour, 4.0},
        {"TIMEGT(7.5)", Values({7.0, 7.5, 8.0}), 1.0},
        {"timelt( 3 )", oneToFour, 2.0},
        {"TIMEEQ)2(", oneToFour, 0.0},                                           // ")" before "(": threshold 0
        {"COUNT", Values({1.0, std::int32_t{2}, "3", " 4 "}), std::int32_t{4}},  // numeric text counts
        // not supported
        {"AVERAGE ", five38, Null},
        {"MEDIAN", five38, Null},
        {"TIME(2)", oneToFour, Null},
        {"TIMEXX(2)", oneToFour, Null},
        {"MAXTIME", five38, Null},  // a text statistic
    };
    // Each case runs on a fresh engine, so no setting carries over between cases.
    for (const auto& c : cases) {
        const LooseValue got = Numeric(c.stat, c.rows);
        EXPECT_EQ(got, c.expected) << c.stat << ": got " << Show(got) << ", expected " << Show(c.expected);
    }
}

TEST(CommonTypeArrayStat, RowsThatAreNeverSamples) {
    // Empty, Null, empty text and non-numeric text sources are skipped.
    const auto rows = Values({Empty, 4.0, Null, "", "OFF", 6.0});
    EXPECT_EQ(Numeric("COUNT", rows), LooseValue(std::int32_t{2}));
    EXPECT_EQ(Numeric("AVERAGE", rows), LooseValue(5.0));
    EXPECT_EQ(Numeric("FIRST", rows), LooseValue(4.0));
}

TEST(CommonTypeArrayStat, EmptyWindowGivesNull) {
    for (const char* stat : {"AVERAGE", "TOTAL", "MINIMUM", "MAXIMUM", "FIRST", "LAST", "DIFF", "RANGE", "TIMEGT(1)",
                             "TIMELT(1)", "TIMEEQ(1)", "INVENTORY", "COUNT", "NONSENSE"}) {
        // With no samples, every statistic, COUNT and unknown names included, yields Null rather
        // than zero.
        EXPECT_TRUE(Numeric(stat, {}).isNull()) << stat;
        EXPECT_TRUE(Numeric(stat, Values({Empty, "", "x"})).isNull()) << stat;
    }
    for (const char* stat : {"FIRST", "LAST", "COUNT", "MAXTIME", "MINTIME", "NONSENSE"}) {
        // For text statistics non-numeric text is a sample, so the second case uses only empty and
        // null rows.
        EXPECT_TRUE(Text(stat, {}).isNull()) << stat;
        EXPECT_TRUE(Text(stat, Values({Empty, "", Null})).isNull()) << stat;
    }
}

TEST(CommonTypeArrayStat, RollOverWithoutLogarithmIsAnError) {
    // The meter went backwards from a reading that has no logarithm: no value.
    for (double first : {0.0, -3.0}) {
        try {
            Numeric("DIFF", Values({first, -5.0}));
            ADD_FAILURE() << "no error for first " << first;
        } catch (const ZepError& e) {
            EXPECT_EQ(e.number(), 5);
        }
    }
    // Going up from zero is no roll-over.
    EXPECT_EQ(Numeric("DIFF", Values({0.0, 7.0})), LooseValue(7.0));
}

TEST(CommonTypeArrayStat, RollOverFromAFullMeter) {
    // The first reading of a six-digit meter close to its end.
    EXPECT_EQ(Numeric("DIFF", Values({999990.0, 999999.5, 12.25})), LooseValue(1000000.0 - 999990.0 + 12.25));
}

TEST(CommonTypeArrayStat, SumsInRowOrderAsDoubles) {
    // The result must match a plain running sum exactly, digit for digit.
    std::vector<Row> rows;
    double sum = 0;
    // 1440 rows, one per minute of a day.
    for (int i = 0; i < 1440; ++i) {
        const double v = 0.1 * i + 1.0 / 3.0;
        rows.push_back({v});
        sum += v;
    }
    // TOTAL must equal the plain running sum bit for bit, so the engine must add the doubles in
    // row order without reordering or compensation.
    EXPECT_EQ(Numeric("TOTAL", rows), LooseValue(sum));
    EXPECT_EQ(Numeric("AVERAGE", rows), LooseValue(sum / 1440));
}

TEST(CommonTypeArrayStat, SecondPassDoesNotCountTwice) {
    CommonTypeArrayStat e;
    e.SourceStatistic("TOTAL");
    Load(e, Values({1.0, 2.0}));
    // A second pass gives the same total, so the running sums are rebuilt rather than added to.
    EXPECT_EQ(e.ReturnStatNumericValue(), LooseValue(3.0));
    EXPECT_EQ(e.ReturnStatNumericValue(), LooseValue(3.0));
    // The statistic can change after loading, and the next pass uses the same rows.
    e.SourceStatistic("COUNT");
    EXPECT_EQ(e.ReturnStatTextValue(), LooseValue(std::int32_t{2}));
    EXPECT_EQ(e.ReturnStatTextValue(), LooseValue(std::int32_t{2}));
}

// ---- dead band -----------------------------------------------------------------

TEST(CommonTypeArrayStat, DeadBand) {
    // Dead band cases all use the tank series, whose drops are 10, 30 and 10.
    const auto tank = Values({50.0, 40.0, 10.0, 90.0, 80.0});
    struct Case {
        LooseValue deadBand;
        double expected;
    } cases[] = {
        {Null, 130},
        {Empty, 130},
        {"", 130},  // what a CSV variable list gives: no dead band
        {"  ", 130},
        {15.0, 10},  // only the drop 40 -> 10 exceeds it
        {std::int32_t{15}, 10},
        {"15", 10},  // numeric text is a number
        {30.0, 0},   // a drop of exactly the dead band does not count
        {29.5, 10},
        {0.0, 130},
        {-1.0, 130},
        {"abc", 0},  // any other text never lets a drop count
    };
    // Null, empty, blank, zero or negative dead bands count every drop. A drop must exceed a
    // positive band: 15 lets only the 30 through, while 30 lets none. Non-numeric text lets no
    // drop count.
    for (const auto& c : cases) {
        CommonTypeArrayStat e;
        e.DeadBand(c.deadBand);
        EXPECT_EQ(Numeric("INVENTORY", tank, e), LooseValue(c.expected)) << "dead band " << Show(c.deadBand);
    }
}

TEST(CommonTypeArrayStat, InventoryFollowsAcceptedSamplesOnly) {
    // The 5 is out of range: the drop is 50 -> 40, not 5 -> 40.
    CommonTypeArrayStat e;
    e.LowRangeFilter(10.0);
    // The 5 is below the low limit and never becomes the previous sample, so the drop is 50→40,
    // giving 40.
    EXPECT_EQ(Numeric("INVENTORY", Values({50.0, 5.0, 40.0}), e), LooseValue(40.0));
}

// ---- range limits ----------------------------------------------------------------

TEST(CommonTypeArrayStat, RangeLimits) {
    // Limits are inclusive: low 2 removes only 1 (total 14), and low 2 with high 4 leaves 2 + 3 +
    // 4 = 9.
    const auto oneToFive = Values({1.0, 2.0, 3.0, 4.0, 5.0});
    struct Case {
        LooseValue low;
        LooseValue high;
        LooseValue expectedTotal;
    } cases[] = {
        {Null, Null, 15.0},
        {Empty, Empty, 15.0},  // not set
        {"", "", 15.0},        // not set
        {" ", "\t", 15.0},
        {2.0, Null, 14.0},  // a value equal to the limit stays
        {Null, 4.0, 10.0},
        {2.0, 4.0, 9.0},
        {"2", "4", 9.0},  // numeric text is a number
        {std::int32_t{3}, std::int32_t{3}, 3.0},
        {4.5, 1.5, Null},  // nothing left
        {-10.0, 10.0, 15.0},
    };
    // A low limit above the high limit leaves no sample and gives Null.
    for (const auto& c : cases) {
        CommonTypeArrayStat e;
        e.LowRangeFilter(c.low);
        e.HighRangeFilter(c.high);
        EXPECT_EQ(Numeric("TOTAL", oneToFive, e), c.expectedTotal)
            << "low " << Show(c.low) << ", high " << Show(c.high);
    }
}

// A non-numeric limit fails the numeric pass with ZepError 13, whose description quotes the text.
// The text pass ignores limits.
TEST(CommonTypeArrayStat, RangeLimitThatIsNoNumberIsAnError) {
    for (bool low : {true, false}) {
        CommonTypeArrayStat e;
        if (low)
            e.LowRangeFilter("abc");
        else
            e.HighRangeFilter("abc");
        try {
            Numeric("TOTAL", Values({1.0}), e);
            ADD_FAILURE() << "no error";
        } catch (const ZepError& ex) {
            EXPECT_EQ(ex.number(), 13);
            EXPECT_NE(ex.description().find("'abc'"), std::string::npos) << ex.description();
        }
        // Texts are never held against a limit, so text statistics still work.
        EXPECT_EQ(Text("FIRST", Values({"RUN", "STOP"}), e), LooseValue("RUN"));
    }
}

// ---- filter ------------------------------------------------------------------------

TEST(CommonTypeArrayStat, FilterOperators) {
    // Sources 10, 20, 30 with filter values 1, 2, 3, compared with 2.
    const std::vector<Row> rows = {{10.0, 1.0}, {20.0, 2.0}, {30.0, 3.0}};
    // Filter values 1, 2 and 3 compared with 2: "<=" keeps 10 + 20 = 30 and "<>" keeps 10 + 30 =
    // 40. CYCLESTO keeps only row 2, whose filter became 2. Operators ignore case, and any
    // unrecognised one drops every row.
    struct Case {
        LooseValue op;
        LooseValue expectedTotal;
    } cases[] =
        {
            {"=", 20.0},  {"<", 10.0},        {"<=", 30.0},       {">", 30.0},  {">=", 50.0},
            {"<>", 40.0}, {"CYCLESTO", 20.0}, {"cyclesTo", 20.0}, {"==", Null}, {"=<", Null},
            {" =", Null}, {"", Null},         {Null, Null},  // unknown: every row dropped
        };
    for (const auto& c : cases) {
        CommonTypeArrayStat e;
        e.FilterTag("PUMP1");
        e.FilterOp(c.op);
        e.FilterValue(2.0);
        EXPECT_EQ(Numeric("TOTAL", rows, e), c.expectedTotal) << "op " << Show(c.op);
    }
}

// CYCLESTO keeps a row whose filter equals the value while the previous row's filter differed.
TEST(CommonTypeArrayStat, CyclesToKeepsTheRowsWhereTheFilterHasJustChanged) {
    auto total = [](std::vector<Row> rows, double value) {
        CommonTypeArrayStat e;
        e.FilterTag("PUMP1");
        e.FilterOp("CYCLESTO");
        e.FilterValue(value);
        return Numeric("TOTAL", rows, e);
    };
    // Filter 0, 1, 1, 0, 1: the second and fifth rows.
    EXPECT_EQ(total({{1.0, 0.0}, {2.0, 1.0}, {4.0, 1.0}, {8.0, 0.0}, {16.0, 1.0}}, 1), LooseValue(18.0));
    // Before the first row the filter counts as 0.
    EXPECT_EQ(total({{1.0, 1.0}, {2.0, 1.0}}, 1), LooseValue(1.0));
    // With value 0, the first row's filter of 0 does not differ from the 0 assumed before it, so
    // nothing is kept.
    EXPECT_TRUE(total({{1.0, 0.0}, {2.0, 0.0}}, 0).isNull());
    // The previous row counts even when its own sample was not accepted.
    EXPECT_TRUE(total({{"", 0.0}, {"OFF", 1.0}, {4.0, 1.0}}, 1).isNull());
    // A previous filter value that is not a number differs; an empty one is 0.
    EXPECT_EQ(total({{1.0, "RUN"}, {2.0, 1.0}, {4.0, ""}, {8.0, 1.0}}, 1), LooseValue(10.0));
    EXPECT_EQ(total({{1.0, Empty}, {2.0, 1.0}}, 1), LooseValue(2.0));
    EXPECT_TRUE(total({{1.0, Empty}, {2.0, 0.0}}, 0).isNull());
}

TEST(CommonTypeArrayStat, RowsWithoutANumericFilterValueAreDropped) {
    CommonTypeArrayStat e;
    e.FilterTag("PUMP1");
    e.FilterOp("<>");
    e.FilterValue(99.0);
    const std::vector<Row> rows = {{1.0, Empty}, {2.0, ""}, {4.0, "RUN"}, {8.0, Null}, {16.0, "5"}, {32.0, 0.0}};
    // Empty, empty-text, non-numeric and null filter values drop their rows, while "5" and 0 pass
    // "<> 99": 16 + 32 = 48.
    EXPECT_EQ(Numeric("TOTAL", rows, e), LooseValue(48.0));
    EXPECT_EQ(Text("COUNT", rows, e), LooseValue(std::int32_t{2}));
}

TEST(CommonTypeArrayStat, FilterIsOffWithoutAFilterTag) {
    for (const LooseValue& tag : {Empty, Null, LooseValue("")}) {
        CommonTypeArrayStat e;
        e.FilterTag(tag);
        e.FilterOp("=");
        e.FilterValue(1.0);
        // Without a filter tag the operator and value are ignored and both rows count, 1 + 2 = 3.
        EXPECT_EQ(Numeric("TOTAL", {{1.0, 0.0}, {2.0, Empty}}, e), LooseValue(3.0)) << Show(tag);
        // The filter values are not kept.
        ASSERT_EQ(e.ElementCount(), 2);
        // The filter value is not kept when there is no tag: row 0's filter was 0.0 but is stored
        // empty.
        EXPECT_TRUE(e.Rows()[0].FilterValue.isEmpty());
    }
    // A column number switches the filter on.
    CommonTypeArrayStat e;
    // A numeric tag turns the filter on, so only the row with filter 1 counts.
    e.FilterTag(std::int32_t{4});
    e.FilterOp("=");
    e.FilterValue(1.0);
    EXPECT_EQ(Numeric("TOTAL", {{1.0, 0.0}, {2.0, 1.0}}, e), LooseValue(2.0));
}

TEST(CommonTypeArrayStat, FilterValueSetting) {
    const std::vector<Row> rows = {{1.0, 0.0}, {2.0, 3.0}};
    auto total = [&](LooseValue value, LooseValue op = "=") {
        CommonTypeArrayStat e;
        e.FilterTag("PUMP1");
        e.FilterOp(op);
        e.FilterValue(value);
        return Numeric("TOTAL", rows, e);
    };
    // A numeric-text filter value "3" matches the row whose filter is 3.
    EXPECT_EQ(total("3"), LooseValue(2.0));
    // An Empty filter value counts as 0 and matches the first row.
    EXPECT_EQ(total(Empty), LooseValue(1.0));  // counts as 0
    auto errorNumber = [&](LooseValue value) -> long {
        try {
            total(value);
        } catch (const ZepError& e) {
            return e.number();
        }
        return 0;
    };
    // Non-numeric or empty text gives ZepError 13, and a Null value gives 94.
    EXPECT_EQ(errorNumber("abc"), 13);
    EXPECT_EQ(errorNumber(""), 13);
    EXPECT_EQ(errorNumber(Null), 94);
    // Never looked at when the operator is unknown.
    EXPECT_TRUE(total("abc", "??").isNull());
}

// ---- text statistics ---------------------------------------------------------------

TEST(CommonTypeArrayStat, TextStatistics) {
    // FIRST and LAST return the value as text, so 9.0 becomes "9". MAXTIME and MINTIME return the
    // timestamp of the extreme sample as month/day/year hours:minutes:seconds.
    const auto okFiveNine = Values({"OK", 5.0, 9.0});
    // The maximum 9 first appears at minute 1, and a later tie does not move it. The minimum 2.5
    // is at minute 5.
    const auto numbers = Values({5.0, 9.0, 3.0, 9.0, 3.0, 2.5});
    const std::string at0 = "03/15/2024 14:00:00";
    struct Case {
        std::string stat;
        std::vector<Row> rows;
        LooseValue expected;
    } cases[] = {
        {"FIRST", okFiveNine, "OK"},
        {"LAST", okFiveNine, "9"},
        {"COUNT", okFiveNine, std::int32_t{3}},
        {"MAXTIME", okFiveNine, at0},  // the first value is no number: the times never move
        {"MINTIME", okFiveNine, at0},
        {"MAXTIME", numbers, "03/15/2024 14:01:00"},  // ties keep the earlier time
        {"MINTIME", numbers, "03/15/2024 14:05:00"},
        {"LAST", numbers, "2.5"},
        {"MAXTIME", Values({"7", "10", "9"}), "03/15/2024 14:01:00"},  // numeric texts compare as numbers
        {"LAST", Values({"A", "", Empty, Null, "B", ""}), "B"},
        {"COUNT", Values({"A", "", Empty, Null, "B", " "}), std::int32_t{3}},  // a blank is a text
        {"maxtime", numbers, "03/15/2024 14:01:00"},
        {"AVERAGE", numbers, Null},
        {"FIRST ", okFiveNine, Null},
    };
    // Text statistics count a blank or non-numeric text as a sample, but skip empty text, Empty
    // and Null.
    for (const auto& c : cases) {
        const LooseValue got = Text(c.stat, c.rows);
        EXPECT_EQ(got, c.expected) << c.stat << ": got " << Show(got) << ", expected " << Show(c.expected);
    }
}

TEST(CommonTypeArrayStat, TextStatisticsWithRangeAndFilter) {
    CommonTypeArrayStat e;
    e.LowRangeFilter(4.0);
    e.FilterTag("MODE");
    e.FilterOp(">=");
    e.FilterValue(1.0);
    // 3 is below the range, "STOP" has its filter at 0.
    const std::vector<Row> rows = {{"RUN", 1.0}, {3.0, 1.0}, {"STOP", 0.0}, {6.0, 2.0}, {5.0, 1.0}};
    EXPECT_EQ(Text("COUNT", rows, e), LooseValue(std::int32_t{3}));
    EXPECT_EQ(Text("LAST", rows, e), LooseValue("5"));
    // The first surviving sample is "RUN", which is not a number, so the extreme times stay at its
    // minute.
    EXPECT_EQ(Text("MAXTIME", rows, e), LooseValue("03/15/2024 14:00:00"));
}

// ---- the row list ------------------------------------------------------------------

TEST(CommonTypeArrayStat, RowList) {
    CommonTypeArrayStat e;
    e.SourceStatistic("TOTAL");
    e.DeadBand(5.0);
    e.FilterTag("F");
    e.Init();
    EXPECT_EQ(e.ElementCount(), 0);
    // A Null source or filter is stored as Empty in the row list.
    EXPECT_TRUE(e.AddRecord(Minute(0), Null, Null));
    EXPECT_TRUE(e.AddRecord(Minute(1), 2.5, "x"));
    ASSERT_EQ(e.ElementCount(), 2);
    EXPECT_EQ(e.Rows()[0].TimeStamp, Minute(0));
    EXPECT_TRUE(e.Rows()[0].SourceValue.isEmpty());  // a null source is stored empty
    EXPECT_TRUE(e.Rows()[0].FilterValue.isEmpty());
    EXPECT_EQ(e.Rows()[1].SourceValue, LooseValue(2.5));
    EXPECT_EQ(e.Rows()[1].FilterValue, LooseValue("x"));
    // `Init` empties the rows, so the next pass sees no samples and returns Null, while the
    // settings survive.
    e.Init();
    EXPECT_EQ(e.ElementCount(), 0);
    EXPECT_TRUE(e.ReturnStatNumericValue().isNull());
    // Init leaves the settings alone.
    EXPECT_EQ(e.SourceStatistic(), "TOTAL");
    EXPECT_EQ(e.DeadBand(), LooseValue(5.0));
}

// ---- log -------------------------------------------------------------------------------

namespace {
struct StatLog : ::testing::Test {
    // The logger has no verbosity set here. Each test sets its own before logging.
    StatLog() : log(clock) {
        log.LogPath(dir.file("log"));
        log.Enabled(true);
    }
    // The lines written, without the time of day in front.
    std::vector<std::string> Lines() {
        std::vector<std::string> out;
        if (!log.IsOpen()) return out;
        std::istringstream in(ReadText(log.CurrentFile()));
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Drops the 11-character time prefix, whose width is the same at any time.
            out.push_back(line.substr(std::string("10:15:00 : ").size()));
        }
        return out;
    }
    TempDir dir;
    FakeClock clock;
    ZEPLoggerTXT log;
};
}  // namespace

TEST_F(StatLog, NumericPassAtFullDetail) {
    log.Verbosity(9);
    // The engine writes through the logger it is given.
    CommonTypeArrayStat e(&log);
    e.StartDate(Minute(0));
    e.enddate(Minute(60));
    e.SourceTag("FT101");
    // The lower-case name is logged upper-cased in the parameter lines.
    e.SourceStatistic("total");
    e.FilterTag("P1");
    e.FilterOp("=");
    e.FilterValue(1.0);
    e.HighRangeFilter(100.0);
    e.LowRangeFilter(Null);
    e.DeadBand("");
    e.Init();
    e.AddRecord(Minute(5), 12.5, 1.0);
    // The null source is logged as a blank and stored empty, so only 12.5 is a sample.
    e.AddRecord(Minute(6), Null, 0.0);
    EXPECT_EQ(e.ReturnStatNumericValue(), LooseValue(12.5));
    const std::vector<std::string> expected = {
        "Adding element to array",
        "Elements added to array: 3/15/2024 2:05:00 PM, 12.5, 1",
        "Data Array now has: 1 element(s)",
        "Adding element to array",
        "Elements added to array: 3/15/2024 2:06:00 PM, , 0",
        "Data Array now has: 2 element(s)",
        "Begin parsing cached array",
        "Current value from array: 12.5",
        "Last known running totals:",
        "1. -- Sum: 12.5, Number of Samples: 1",
        "2. -- First: 12.5, Last: 12.5",
        "3. -- Max: 12.5, Min: 12.5",
        "1. KorvVelm Parameters submitted:",
        "2. -- Start Date: 3/15/2024 2:00:00 PM, End Date: 3/15/2024 3:00:00 PM",
        "3. -- Source tag: FT101, Source statistic: TOTAL",
        "4. -- Filter Data tag: P1, Filter Operator: =, Filter value: 1",
        "5. -- Filter High Range: 100, Low Range: , Deadband: ",
        "Last known running totals:",
        "1. -- Sum: 12.5, Number of Samples: 1",
        "2. -- First: 12.5, Last: 12.5",
        "3. -- Max: 12.5, Min: 12.5",
        "Array:",
        "1\t Date/time: \t3/15/2024 2:05:00 PM\t, Source Value: \t12.5\t, Filter Value: \t1",
        "2\t Date/time: \t3/15/2024 2:06:00 PM\t, Source Value: \t\t, Filter Value: \t0",
        "3\t Date/time: \t12/30/1899\t, Source Value: \t\t, Filter Value: \t",
        "Getting value for stat: TOTAL for 1 number of samples.",
        "Value to return is: 12.5",
        "Value to return: 12.5",
    };
    EXPECT_EQ(Lines(), expected);
}

TEST_F(StatLog, EmptyArrayDumpAndFilterColumn) {
    // At verbosity 7 the pass logs the array dump and the returned value. A Null result prints as
    // nothing after the colon.
    log.Verbosity(7);
    CommonTypeArrayStat e(&log);
    e.SourceStatistic("AVERAGE");
    e.Init();
    EXPECT_TRUE(e.ReturnStatNumericValue().isNull());
    const auto lines = Lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "Array:");
    EXPECT_EQ(lines[lines.size() - 2], "1. No values loaded into array");
    EXPECT_EQ(lines.back(), "Value to return: ");

    // Without a filter tag the dump has no filter column.
    e.AddRecord(Minute(0), 4.0, 9.0);
    e.ReturnStatNumericValue();
    const auto more = Lines();
    ASSERT_GE(more.size(), 3u);
    EXPECT_EQ(more[more.size() - 3], "1\t Date/time: \t3/15/2024 2:00:00 PM\t, Source Value: \t4");
    EXPECT_EQ(more[more.size() - 2], "2\t Date/time: \t12/30/1899\t, Source Value: \t");
}

TEST_F(StatLog, UnsupportedStatistics) {
    // The unsupported-statistic lines are written even at verbosity 1 and 0.
    log.Verbosity(1);
    CommonTypeArrayStat e(&log);
    e.SourceStatistic("AVERAGE ");
    e.Init();
    e.AddRecord(Minute(0), 1.0, Null);
    EXPECT_TRUE(e.ReturnStatNumericValue().isNull());
    // Only the name before the parenthesis appears in the log line.
    e.SourceStatistic("TIMEXY(3)");
    EXPECT_TRUE(e.ReturnStatNumericValue().isNull());
    log.Verbosity(0);
    e.SourceStatistic("MEDIAN");
    EXPECT_TRUE(e.ReturnStatTextValue().isNull());
    EXPECT_EQ(Lines(), (std::vector<std::string>{"Statistic not supported: AVERAGE ", "Statistic not supported: TIMEXY",
                                                 "Unsupported Text Statistic MEDIAN"}));
}

TEST_F(StatLog, TextPass) {
    log.Verbosity(8);
    CommonTypeArrayStat e(&log);
    e.SourceStatistic("MAXTIME");
    e.Init();
    e.AddRecord(Minute(0), "OK", Null);
    EXPECT_EQ(e.ReturnStatTextValue(), LooseValue("03/15/2024 14:00:00"));
    const auto lines = Lines();
    // Only the last five lines are compared: the text pass's parse, the statistic and the returned
    // time.
    const std::vector<std::string> tail(lines.end() - 5, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{
                        "Begin parsing cached array",
                        "Current value from array: OK, date: 3/15/2024 2:00:00 PM",
                        "Getting value for stat: MAXTIME for 1 number of samples.",
                        "WhatTextValue to return is: 03/15/2024 14:00:00",
                        "Value to return: 03/15/2024 14:00:00",
                    }));
}

TEST_F(StatLog, QuietBelowItsLevels) {
    // At verbosity 6 neither pass writes anything, which shows the engine's lines all need a level
    // above 6.
    log.Verbosity(6);
    CommonTypeArrayStat e(&log);
    e.SourceStatistic("TOTAL");
    Load(e, Values({1.0, 2.0}));
    EXPECT_EQ(e.ReturnStatNumericValue(), LooseValue(3.0));
    e.SourceStatistic("LAST");
    EXPECT_EQ(e.ReturnStatTextValue(), LooseValue("2"));
    EXPECT_TRUE(Lines().empty());
}

// ---- rows handed over in place -----------------------------------------------

TEST(CommonTypeArrayStat, RowsHandedOverInPlaceCountAsAddedOneByOne) {
    // Rows as a reader's data array holds them: nulls where AddRecord would store empties.
    std::vector<TagFilterRow> rows;
    // Rows as a reader's data array holds them, with nulls where `AddRecord` would store empties.
    const LooseValue sources[] = {5.0, Null, 3.0, "OK", Empty, 8.0, 0.0, 9.0};
    const LooseValue filters[] = {Null, 0.0, 1.0, 1.0, Null, 0.0, 1.0, "RUN"};
    for (int i = 0; i < 8; ++i) rows.emplace_back(Minute(i), sources[i], filters[i]);

    struct Setup {
        LooseValue tag, op, value;
    } setups[] = {
        {Empty, Empty, Empty},     {"PUMP", "=", 1.0},  {"PUMP", "CYCLESTO", 0.0},
        {"PUMP", "CYCLESTO", 1.0}, {"PUMP", "<>", 5.0},
    };
    const char* numericStats[] = {"TOTAL", "COUNT", "FIRST", "LAST", "MINIMUM", "INVENTORY", "DIFF"};
    const char* textStats[] = {"FIRST", "LAST", "COUNT", "MAXTIME", "MINTIME"};
    for (const Setup& s : setups) {
        auto engine = [&](const char* stat) {
            auto e = std::make_unique<CommonTypeArrayStat>();
            e->FilterTag(s.tag);
            e->FilterOp(s.op);
            e->FilterValue(s.value);
            e->SourceStatistic(stat);
            e->Init();
            return e;
        };
        auto oneByOne = [&](CommonTypeArrayStat& e) {
            for (const TagFilterRow& r : rows) e.AddRecord(r.TimeStamp, r.SourceValue, r.FilterValue);
        };
        for (const bool numeric : {true, false}) {
            for (const char* stat : numeric ? std::vector<const char*>(std::begin(numericStats), std::end(numericStats))
                                            : std::vector<const char*>(std::begin(textStats), std::end(textStats))) {
                // The same statistic is computed three ways: rows added one by one, all handed
                // over in place, and five in place followed by three by `AddRecord`. All three
                // must agree.
                auto copied = engine(stat);
                oneByOne(*copied);
                auto inPlace = engine(stat);
                inPlace->AddRecords(rows);
                EXPECT_EQ(inPlace->ElementCount(), 8);
                // A row added after rows read in place joins them.
                auto mixed = engine(stat);
                // `first(5)` hands over the first five rows, and the rest follow one at a time.
                mixed->AddRecords(std::span<const TagFilterRow>(rows).first(5));
                for (size_t i = 5; i < rows.size(); ++i)
                    mixed->AddRecord(rows[i].TimeStamp, rows[i].SourceValue, rows[i].FilterValue);
                ASSERT_EQ(mixed->ElementCount(), 8);
                // Row 1's null source reads back empty, matching how `AddRecord` stores it.
                EXPECT_TRUE(mixed->Rows()[1].SourceValue.isEmpty());
                const LooseValue expected = numeric ? copied->ReturnStatNumericValue() : copied->ReturnStatTextValue();
                EXPECT_EQ(numeric ? inPlace->ReturnStatNumericValue() : inPlace->ReturnStatTextValue(), expected)
                    << stat << " op " << Show(s.op) << " value " << Show(s.value);
                EXPECT_EQ(numeric ? mixed->ReturnStatNumericValue() : mixed->ReturnStatTextValue(), expected)
                    << stat << " op " << Show(s.op) << " value " << Show(s.value);
            }
        }
    }
}

TEST(CommonTypeArrayStat, RowsHandedOverWithTheDetailLogAreCopiedAndLogged) {
    FakeClock clock;
    TempDir dir;
    ZEPLoggerTXT log(clock);
    log.LogPath(dir.path());
    log.Enabled(true);
    // At verbosity 8 the in-place rows are copied and each one logged.
    log.Verbosity(8);
    CommonTypeArrayStat e(&log);
    std::vector<TagFilterRow> rows;
    rows.emplace_back(Minute(0), LooseValue(1.5), LooseValue::null());
    rows.emplace_back(Minute(1), LooseValue(2.5), LooseValue::null());
    e.Init();
    e.AddRecords(rows);
    // Clearing the caller's vector leaves the engine's two rows intact.
    rows.clear();  // the engine holds its own copy
    EXPECT_EQ(e.ElementCount(), 2);
    e.SourceStatistic("TOTAL");
    EXPECT_EQ(e.ReturnStatNumericValue(), LooseValue(4.0));
    EXPECT_NE(ReadText(log.CurrentFile()).find("Data Array now has: 2 element(s)"), std::string::npos);
}
