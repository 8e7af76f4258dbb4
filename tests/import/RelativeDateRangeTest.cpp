/*
 * Checks RelativeDateRange, which turns a named setting and a "now" into a start and end pair,
 * against worked cases, refused spellings and the ordered list that RelativeDateSettings offers.
 * Both ends are compared as TextForms::DisplayDate strings, so only what that form shows is
 * checked. It also checks the three zone choices of RangeValueToUtc and the fallback of
 * InterfaceZoneName to "Local".
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string>

#include "base/TextForms.h"
#include "import/RelativeDateRange.h"
#include "support/TestSupport.h"

namespace {
// Shorthand for DateTime::fromParts with the time parts defaulting to zero, so D(2024, 3, 10) is
// midnight at the start of that day.
DateTime D(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DateTime::fromParts(y, mo, d, h, mi, s); }

// A zone whose Facts call always throws, used to show that InterfaceZoneName answers "Local"
// instead of letting the exception out.
struct Throwing : ITimeZone {
    TimeZoneFacts Facts() const override { throw std::runtime_error("no zone information"); }
};
}  // namespace

// LAST HOUR is the whole clock hour before now's hour, so 14:37 gives 13:00 to 14:00. LAST MONTH
// ends on the first of now's month, while LAST QUATER ends on the last day of the previous
// quarter: 15 May gives 1 January to 31 March, and 31 March still gives the quarter before. N DAYS
// M DAYS AGO ends M days before today's midnight and starts N days earlier, so 60 DAYS 5 DAYS AGO
// on 10 March 2024 ends on 5 March and starts on 5 January, across a 29-day February.
TEST(RelativeDateRange, EachSettingAtAGivenNow) {
    struct Case {
        const char* setting;
        DateTime now;
        DateTime start, end;
    } cases[] = {
        {"LAST HOUR", D(2024, 3, 10, 14, 37, 20), D(2024, 3, 10, 13), D(2024, 3, 10, 14)},
        {"LAST HOUR", D(2024, 3, 10, 0, 5), D(2024, 3, 9, 23), D(2024, 3, 10)},
        {"TODAY", D(2024, 3, 10, 14, 37, 20), D(2024, 3, 10), D(2024, 3, 10, 14, 37)},
        {"YESTERDAY", D(2024, 3, 1, 14, 37, 20), D(2024, 2, 29), D(2024, 3, 1)},
        {"YESTERDAY AND TODAY", D(2024, 3, 10, 14, 37, 20), D(2024, 3, 9), D(2024, 3, 10, 14, 37)},
        {"LAST 7 DAYS", D(2024, 3, 3, 8), D(2024, 2, 25), D(2024, 3, 3)},
        {"LAST MONTH", D(2024, 3, 31, 8), D(2024, 2, 1), D(2024, 3, 1)},
        {"LAST MONTH", D(2024, 1, 15), D(2023, 12, 1), D(2024, 1, 1)},
        {"MONTH TO DATE", D(2024, 3, 10, 14, 37), D(2024, 3, 1), D(2024, 3, 10)},
        {"LAST QUATER", D(2024, 5, 15, 9), D(2024, 1, 1), D(2024, 3, 31)},
        {"LAST QUATER", D(2024, 1, 10), D(2023, 10, 1), D(2023, 12, 31)},
        {"LAST QUARTER", D(2024, 7, 1), D(2024, 4, 1), D(2024, 6, 30)},
        {"LAST QUARTER", D(2024, 12, 31, 23, 59), D(2024, 7, 1), D(2024, 9, 30)},
        {"LAST QUATER", D(2024, 3, 31), D(2023, 10, 1), D(2023, 12, 31)},
        {"QUATER TO DATE", D(2024, 6, 30, 12), D(2024, 4, 1), D(2024, 6, 30)},
        {"QUARTER TO DATE", D(2024, 10, 1, 12), D(2024, 10, 1), D(2024, 10, 1)},
        {"QUATER TO DATE", D(2024, 3, 10), D(2024, 1, 1), D(2024, 3, 10)},
        {"LAST YEAR", D(2024, 1, 1, 0, 0, 1), D(2023, 1, 1), D(2024, 1, 1)},
        {"YEAR TO DATE", D(2024, 3, 10, 14, 37), D(2024, 1, 1), D(2024, 3, 10)},
        {"LAST 30 DAYS", D(2024, 3, 10, 14, 37), D(2024, 2, 9), D(2024, 3, 10)},
        {"LAST 180 DAYS", D(2024, 3, 10, 14, 37), D(2023, 9, 12), D(2024, 3, 10)},
        {"60 DAYS 5 DAYS AGO", D(2024, 3, 10, 14, 37), D(2024, 1, 5), D(2024, 3, 5)},
        {"30 DAYS 3 DAYS AGO", D(2024, 3, 10, 14, 37), D(2024, 2, 6), D(2024, 3, 7)},
        {"180 DAYS 7 DAYS AGO", D(2024, 3, 10, 14, 37), D(2023, 9, 5), D(2024, 3, 3)},
        {"ALL", D(2024, 3, 10, 14, 37, 59), D(1970, 1, 1), D(2024, 3, 10, 14, 37)},
        // Compared upper-cased.
        {"yesterday and today", D(2024, 3, 10, 14, 37, 20), D(2024, 3, 9), D(2024, 3, 10, 14, 37)},
        {"Last Quater", D(2024, 5, 15), D(2024, 1, 1), D(2024, 3, 31)},
    };
    for (const auto& c : cases) {
        // r is optional and is empty when the setting is not recognised, so ASSERT stops the case
        // before r is dereferenced.
        const auto r = RelativeDateRange(c.setting, c.now);
        ASSERT_TRUE(r.has_value()) << c.setting;
        EXPECT_EQ(TextForms::DisplayDate(r->first), TextForms::DisplayDate(c.start))
            << c.setting << " at " << TextForms::DisplayDate(c.now);
        EXPECT_EQ(TextForms::DisplayDate(r->second), TextForms::DisplayDate(c.end))
            << c.setting << " at " << TextForms::DisplayDate(c.now);
    }
}

// Matching is exact after upper-casing: a leading blank is not trimmed, and day counts or offsets
// outside the listed ones, such as 31 days or 4 days ago, are refused.
TEST(RelativeDateRange, UnknownSettingsAreNotRecognised) {
    for (const char* s : {"", "NOW", " TODAY", "LAST 31 DAYS", "31 DAYS 3 DAYS AGO", "30 DAYS 4 DAYS AGO",
                          "LAST 7 DAYS AGO", "ALL TIME"}) {
        EXPECT_FALSE(RelativeDateRange(s, D(2024, 3, 10, 14, 37)).has_value()) << '"' << s << '"';
    }
}

// The list holds 11 named settings, then 6 LAST N DAYS lengths from index 11, then 18 windows from
// index 17 with three offsets per length (so 45 DAYS starts at index 20), and ALL last. Every
// entry must parse and none may repeat.
TEST(RelativeDateRange, TheListedSettingsInTheirOrderAllRecognised) {
    const auto& list = RelativeDateSettings();
    ASSERT_EQ(list.size(), 11u + 6u + 18u + 1u);
    EXPECT_EQ(list[0], "LAST HOUR");
    EXPECT_EQ(list[3], "YESTERDAY AND TODAY");  // the dialogs' initial choice
    EXPECT_EQ(list[7], "LAST QUATER");
    EXPECT_EQ(list[8], "QUATER TO DATE");
    EXPECT_EQ(list[10], "YEAR TO DATE");
    EXPECT_EQ(list[11], "LAST 30 DAYS");
    EXPECT_EQ(list[16], "LAST 180 DAYS");
    EXPECT_EQ(list[17], "30 DAYS 3 DAYS AGO");
    EXPECT_EQ(list[18], "30 DAYS 5 DAYS AGO");
    EXPECT_EQ(list[20], "45 DAYS 3 DAYS AGO");
    EXPECT_EQ(list[34], "180 DAYS 7 DAYS AGO");
    EXPECT_EQ(list.back(), "ALL");
    EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), list.size());
    for (const auto& s : list) EXPECT_TRUE(RelativeDateRange(s, D(2024, 3, 10, 14, 37)).has_value()) << s;
    // Both QUARTER spellings parse, as the cases above show, but only the QUATER spelling is
    // offered in the list.
    for (const char* hidden : {"LAST QUARTER", "QUARTER TO DATE"}) {
        EXPECT_EQ(std::count(list.begin(), list.end(), hidden), 0) << hidden;
    }
}

// Utc leaves the value unchanged. Collector subtracts the given offset in minutes, so 600 turns
// 10:00 into 00:00 and -330 turns it into 15:30. Interface takes the offset from the zone for the
// value's own date: 11 hours in February and 10 hours in July.
TEST(RangeValueToUtc, EachZone) {
    // Sydney in summer: the program's own Australian rule decides daylight
    // time by the value's date, not the facts' "now" flag.
    const FixedTimeZone sydney({-600, "AUS Eastern Standard Time", -60, 10, false});
    const DateTime v = D(2024, 2, 1, 10);
    EXPECT_EQ(RangeValueToUtc(v, RangeZone::Utc, 600, sydney), v);
    EXPECT_EQ(RangeValueToUtc(v, RangeZone::Collector, 600, sydney), D(2024, 2, 1, 0));
    EXPECT_EQ(RangeValueToUtc(v, RangeZone::Collector, -330, sydney), D(2024, 2, 1, 15, 30));
    EXPECT_EQ(RangeValueToUtc(v, RangeZone::Interface, 600, sydney), D(2024, 1, 31, 23));
    EXPECT_EQ(RangeValueToUtc(D(2024, 7, 1, 10), RangeZone::Interface, 600, sydney), D(2024, 7, 1, 0));
    // An offset no zone has leaves the value alone.
    EXPECT_EQ(RangeValueToUtc(v, RangeZone::Collector, std::nan(""), sydney), v);
    EXPECT_EQ(RangeValueToUtc(v, RangeZone::Collector, 1e300, sydney), v);
}

// The standard name is cut at its first NUL byte. An empty result, whether from an empty name or
// from one that starts with NUL, gives "Local", and so does a zone that throws.
TEST(InterfaceZoneName, StandardNameCutAtNulOrLocal) {
    EXPECT_EQ(
        InterfaceZoneName(FixedTimeZone({-600, std::string("AUS Eastern Standard Time\0junk", 30), -60, 10, false})),
        "AUS Eastern Standard Time");
    EXPECT_EQ(InterfaceZoneName(FixedTimeZone({0, "", 0, 0, false})), "Local");
    EXPECT_EQ(InterfaceZoneName(FixedTimeZone({0, std::string("\0AEST", 5), 0, 0, false})), "Local");
    EXPECT_EQ(InterfaceZoneName(Throwing()), "Local");
}
