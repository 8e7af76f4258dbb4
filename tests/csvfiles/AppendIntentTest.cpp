#include <gtest/gtest.h>

#include "csvfiles/AppendIntent.h"

// The record survives any output path, tail and facility (line ends and
// backslashes included) and refuses every text it did not write whole.
TEST(AppendIntentRecord, ReadsBackWhatItWroteAndRefusesTheRest) {
    AppendIntent intent;
    intent.output = "/data/out put\\x\nnew.csv";
    intent.before = 85;
    intent.after = 4000;
    intent.tail = "\"2024/3/5 23:00\",\"2024/3/5 23:59\",\"FT\\2\",\"1\"\r\n";
    intent.facility = "WTP 2";
    intent.lastRun = DateTime::fromParts(2024, 3, 6, 0, 15, 0);
    intent.keeper = AppendIntent::CollectorKeeper(12);
    const std::string text = intent.Text();
    const auto back = AppendIntent::FromText(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->output, intent.output);
    EXPECT_EQ(back->before, 85u);
    EXPECT_EQ(back->after, 4000u);
    EXPECT_EQ(back->tail, intent.tail);
    EXPECT_EQ(back->facility, "WTP 2");
    EXPECT_EQ(back->lastRun, intent.lastRun);
    EXPECT_EQ(back->keeper, "collector 12");

    intent.lastRun.reset();
    ASSERT_TRUE(AppendIntent::FromText(intent.Text()));
    EXPECT_FALSE(AppendIntent::FromText(intent.Text())->lastRun);

    auto replaced = [&text](const std::string& from, const std::string& to) {
        std::string t = text;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    const std::string damaged[] = {
        "",
        text.substr(0, text.size() - 4),                 // cut short
        replaced("x27350 append 1", "x27350 append 2"),  // another layout
        replaced("before=85", "before=4001"),            // ends before it starts
        replaced("after=4000", "after=40x0"),
        replaced("after=4000", "after=99999999999999999999"),
        replaced("lastrun=2024-03-06 00:15:00", "lastrun=tomorrow"),
        replaced("\\n", "\\q"),  // an escape it never writes
        replaced("facility=", "plant="),
        text + "more\n",
    };
    for (const std::string& t : damaged) EXPECT_FALSE(AppendIntent::FromText(t)) << t;
}
