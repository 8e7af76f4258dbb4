#include <gtest/gtest.h>

#include <string>

#include "import/CommonTypeArrayStat.h"
#include "import/StatisticTable.h"

// The table says which pass gives a statistic; the engine must agree, so
// that a statistic the source accepts never comes back empty for want of a
// case in the engine.
TEST(StatisticTable, EachPassGivesExactlyTheStatisticsTheTableGivesIt) {
    for (const StatisticInfo& s : Statistics()) {
        const std::string name = std::string(s.name) + (s.threshold ? "(1)" : "");
        SCOPED_TRACE(name);
        CommonTypeArrayStat e;
        e.SourceStatistic(name);
        e.Init();
        for (int m = 0; m < 3; ++m) {
            ASSERT_TRUE(e.AddRecord(DateTime::fromParts(2024, 3, 15, 14, m), 1.0 + m, LooseValue::null()));
        }
        EXPECT_EQ(!e.ReturnStatNumericValue().isNull(), s.numeric);
        EXPECT_EQ(!e.ReturnStatTextValue().isNull(), s.text);
        EXPECT_TRUE(IsKnownStatistic(name));
        EXPECT_EQ(FindStatistic(s.name), &s);
    }
}

TEST(StatisticTable, TheSourceTakesTheNamesExactlyAndThresholdsAfterTheirName) {
    const struct {
        const char* name;
        bool known;
    } cases[] = {{"AVERAGE", true},    {"MINTIME", true},   {"TIMEGT", true},    {"TIMELT(2.5)", true},
                 {"TIMEEQ5", true},    {"average", false},  {"AVERAGE ", false}, {"TIME(2)", false},
                 {"TIMEXX(2)", false}, {"CYCLESTO", false}, {"", false}};
    for (const auto& c : cases) EXPECT_EQ(IsKnownStatistic(c.name), c.known) << c.name;
    EXPECT_EQ(FindStatistic("TIMEGT(2)"), nullptr);
}
