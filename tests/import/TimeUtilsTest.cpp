/*
 * Checks TimeUtils: its Australian and US daylight-season rules, cutting zone names at NUL, and
 * the UTC offset and ToUTC conversion built on them. The offset cases run first with fixed zone
 * facts and a FakeClock, then with the system zone. Offsets are in seconds east of UTC, and ToUTC
 * subtracts the offset, so 10:00 at +39600 becomes 23:00 the day before.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/TextForms.h"
#include "import/TimeUtils.h"
#include "platform/TimeZone.h"
#include "support/TestSupport.h"
#include "support/ZoneGuard.h"

namespace {
DateTime D(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DateTime::fromParts(y, mo, d, h, mi, s); }

// Sydney facts with NUL padding after the name, so matching the zone must cut the name at its
// first NUL. daylightNow matters only for the offset of the current moment.
TimeZoneFacts Sydney(bool daylightNow = false) {
    return {-600, std::string("AUS Eastern Standard Time\0\0\0", 28), -60, 10, daylightNow};
}
TimeZoneFacts Adelaide() { return {-570, "Cen. Australia Standard Time", -60, 10, false}; }
TimeZoneFacts Pacific(bool daylightNow = false) { return {480, "Pacific Standard Time", -60, 3, daylightNow}; }
TimeZoneFacts Utc() { return {0, "UTC", 0, 0, false}; }
}  // namespace

// The season runs from 00:00 on the first Sunday of October to 00:00 on the first Sunday of April,
// with both instants inside it. One second past midnight on 6 April 2025 is already standard time.
TEST(TimeUtils, AustralianSummerTime) {
    struct Case {
        DateTime x;
        bool summer;
    } cases[] = {
        {D(2024, 10, 5, 23, 59, 59), false},
        {D(2024, 10, 6), true},  // first Sunday of October 2024
        {D(2024, 12, 31, 23, 59), true},
        {D(2025, 1, 1), true},
        {D(2024, 1, 15), true},
        {D(2024, 4, 7), true},  // first Sunday of April: the end is included
        {D(2024, 4, 7, 0, 1), false},
        {D(2024, 7, 1), false},
        {D(2023, 10, 1), true},  // 1 October itself a Sunday
        {D(2023, 9, 30, 23, 59), false},
        {D(2025, 4, 6), true},
        {D(2025, 4, 6, 0, 0, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TextForms::IsoDateTime(c.x));
        EXPECT_EQ(TimeUtils::IsAustralianSummerTime(c.x), c.summer);
    }
}

// From 2007 the season starts at 02:00 on the second Sunday of March and ends just before 02:00 on
// the first Sunday of November; in 2024 those Sundays are 10 March and 3 November.
TEST(TimeUtils, USSummerTime) {
    struct Case {
        DateTime x;
        bool summer;
    } cases[] = {
        {D(2024, 3, 10, 1, 59, 59), false},
        {D(2024, 3, 10, 2), true},
        {D(2024, 11, 3, 1, 59, 59), true},
        {D(2024, 11, 3, 2), false},  // the end is excluded
        {D(2024, 1, 15), false},
        {D(2024, 7, 1), true},
        // 2007 rules: 8 March is the earliest start, 1 November the earliest end.
        {D(2020, 3, 8, 2), true},
        {D(2020, 3, 8, 1, 59), false},
        {D(2007, 3, 11, 2), true},
        {D(2007, 11, 4, 1, 59), true},
        {D(2007, 11, 4, 2), false},
        // Before 2007: first Sunday of April to last Sunday of October.
        {D(2006, 4, 2, 1, 59), false},
        {D(2006, 4, 2, 2), true},
        {D(2006, 10, 29, 1, 59), true},
        {D(2006, 10, 29, 2), false},
        {D(2006, 3, 20), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(TextForms::IsoDateTime(c.x));
        EXPECT_EQ(TimeUtils::IsUSSummerTime(c.x), c.summer);
    }
}

TEST(TimeUtils, CutAtNul) {
    EXPECT_EQ(TimeUtils::CutAtNul(std::string("AUS Eastern Standard Time\0\0junk", 32)), "AUS Eastern Standard Time");
    EXPECT_EQ(TimeUtils::CutAtNul("Pacific Standard Time"), "Pacific Standard Time");
    EXPECT_EQ(TimeUtils::CutAtNul(std::string("\0x", 2)), "");
    EXPECT_EQ(TimeUtils::CutAtNul(""), "");
}

// In season the offset is minus the sum of the first and third facts, times 60: Sydney's -600 and
// -60 give 39600, and out of season -600 alone gives 36000. Only the trimmed, exact-case
// Australian names pick the Australian season. The upper-cased Sydney name falls to the US rule,
// which puts January outside the season, hence 36000.
TEST(TimeUtils, UtcOffsetAtADateFollowsTheZonesSeason) {
    struct Case {
        const char* label;
        TimeZoneFacts zone;
        DateTime date;
        int offset;
    } cases[] = {
        {"Sydney January", Sydney(), D(2024, 1, 15), 39600},
        {"Sydney July", Sydney(), D(2024, 7, 1), 36000},
        {"Sydney end of season", Sydney(), D(2024, 4, 7), 39600},
        {"Adelaide January", Adelaide(), D(2024, 1, 15), 37800},
        {"Adelaide July", Adelaide(), D(2024, 7, 1), 34200},
        {"Pacific July", Pacific(), D(2024, 7, 1), -25200},
        {"Pacific January", Pacific(), D(2024, 1, 15), -28800},
        {"UTC July", Utc(), D(2024, 7, 1), 0},
        // Any other zone keeps the US season, whatever its own rules.
        {"Berlin 20 March", {-60, "W. Europe Standard Time", -60, 3, false}, D(2024, 3, 20), 7200},
        // Name with blanks around still matches; another spelling does not.
        {"Sydney padded", {-600, "  AUS Eastern Standard Time ", -60, 10, false}, D(2024, 1, 15), 39600},
        {"Sydney other case", {-600, "AUS EASTERN STANDARD TIME", -60, 10, false}, D(2024, 1, 15), 36000},
    };
    FakeClock clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const FixedTimeZone zone(c.zone);
        const TimeUtils tu(zone, clock);
        EXPECT_EQ(tu.UtcOffsetSeconds(c.date), c.offset);
        EXPECT_EQ(tu.ToUTC(c.date), c.date.addSeconds(-c.offset));
    }
}

// Without a date, the offset follows the zone's daylightNow flag instead of any season rule, but
// only when the start month is nonzero, so the last case stays at -28800.
TEST(TimeUtils, UtcOffsetNowUsesTheZonesOwnDaylightFlag) {
    FakeClock clock(D(2024, 7, 1, 12));
    struct Case {
        const char* label;
        TimeZoneFacts zone;
        int offset;
    } cases[] = {
        {"Sydney in daylight", Sydney(true), 39600},
        {"Sydney standard", Sydney(false), 36000},
        {"Pacific in daylight", Pacific(true), -25200},
        {"daylight flag without a start month", {480, "X", -60, 0, true}, -28800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const FixedTimeZone zone(c.zone);
        const TimeUtils tu(zone, clock);
        EXPECT_EQ(tu.UtcOffsetSeconds(), c.offset);
        EXPECT_EQ(tu.ToUTC(), clock.Now().addSeconds(-c.offset));
    }
}

// The whole road from the system's zone data to the offset.
TEST(TimeUtils, SystemZoneOffsets) {
    FakeClock clock;
    // tu is built once, before any guard, so each call must read the zone in force at that moment
    // rather than one kept from construction. Brisbane shows that an eastern zone without daylight
    // time keeps 36000 in January.
    const TimeUtils tu(SystemTimeZone::instance(), clock);
    {
        ZoneGuard guard("Australia/Sydney");
        EXPECT_EQ(tu.UtcOffsetSeconds(D(2024, 1, 15)), 39600);
        EXPECT_EQ(tu.UtcOffsetSeconds(D(2024, 7, 1)), 36000);
        EXPECT_EQ(tu.ToUTC(D(2024, 1, 15, 10)), D(2024, 1, 14, 23));
    }
    {
        ZoneGuard guard("Australia/Brisbane");  // eastern, without daylight time
        EXPECT_EQ(tu.UtcOffsetSeconds(D(2024, 1, 15)), 36000);
    }
    {
        ZoneGuard guard("America/Los_Angeles");
        EXPECT_EQ(tu.UtcOffsetSeconds(D(2024, 7, 1)), -25200);
        EXPECT_EQ(tu.UtcOffsetSeconds(D(2024, 1, 15)), -28800);
    }
    {
        ZoneGuard guard("UTC");
        EXPECT_EQ(tu.UtcOffsetSeconds(D(2024, 7, 1)), 0);
        EXPECT_EQ(tu.UtcOffsetSeconds(), 0);
    }
}
