/*
 * Checks what SystemTimeZone reports under the zone each ZoneGuard sets: bias in minutes west of
 * UTC (Sydney at +10:00 gives -600), standard name, daylight bias and start month, and whether
 * daylight time is in force at an instant. Australian zones that AustralianStandardName knows get
 * its names; every other zone, Darwin included, reports the zone name itself. ZoneName derives the
 * name from the TZ variable.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/DateTime.h"
#include "platform/TimeZone.h"
#include "support/ZoneGuard.h"

namespace {
// Seconds are counted as days times 86400 plus h times 3600, with long long literals so the
// product cannot overflow int. Unix(2024, 10, 5, 16) is 16:00 UTC that day.
long long Unix(int y, int mo, int d, int h = 0) { return DaysFromCivil(y, mo, d) * 86400LL + h * 3600LL; }
}  // namespace

TEST(SystemTimeZone, FactsFromTheZoneData) {
    // A daylight bias of -60 means clocks run one hour ahead; zones without daylight time give 0
    // for both the bias and the start month. The southern zones have daylight time in January, New
    // York in July.
    struct Case {
        const char* zone;
        long long at;
        int bias;
        const char* standardName;
        int daylightBias;
        int daylightStartMonth;
        bool daylightInForce;
    } cases[] = {
        {"Australia/Sydney", Unix(2024, 1, 15), -600, "AUS Eastern Standard Time", -60, 10, true},
        {"Australia/Sydney", Unix(2024, 7, 1), -600, "AUS Eastern Standard Time", -60, 10, false},
        {"Australia/Melbourne", Unix(2024, 7, 1), -600, "AUS Eastern Standard Time", -60, 10, false},
        {"Australia/Hobart", Unix(2024, 1, 15), -600, "AUS Eastern Standard Time", -60, 10, true},
        {"Australia/Brisbane", Unix(2024, 1, 15), -600, "AUS Eastern Standard Time", 0, 0, false},
        {"Australia/Adelaide", Unix(2024, 1, 15), -570, "Cen. Australia Standard Time", -60, 10, true},
        {"Australia/Darwin", Unix(2024, 1, 15), -570, "Australia/Darwin", 0, 0, false},
        {"America/New_York", Unix(2024, 7, 1), 300, "America/New_York", -60, 3, true},
        {"America/New_York", Unix(2024, 1, 15), 300, "America/New_York", -60, 3, false},
        {"Europe/Berlin", Unix(2024, 1, 15), -60, "Europe/Berlin", -60, 3, false},
        {"Asia/Kathmandu", Unix(2024, 1, 15), -345, "Asia/Kathmandu", 0, 0, false},
        {"UTC", Unix(2024, 7, 1), 0, "UTC", 0, 0, false},
        // The daylight change itself: Sydney went on daylight time at
        // 2024-10-06 02:00 local, 2024-10-05 16:00 UTC.
        {"Australia/Sydney", Unix(2024, 10, 5, 16) - 1, -600, "AUS Eastern Standard Time", -60, 10, false},
        {"Australia/Sydney", Unix(2024, 10, 5, 16), -600, "AUS Eastern Standard Time", -60, 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + " at " + std::to_string(c.at));
        // Each guard lives for one iteration, so every case runs under its own zone.
        ZoneGuard guard(c.zone);
        const TimeZoneFacts f = SystemTimeZone::FactsAt(c.at);
        EXPECT_EQ(f.bias, c.bias);
        EXPECT_EQ(f.standardName, c.standardName);
        EXPECT_EQ(f.daylightBias, c.daylightBias);
        EXPECT_EQ(f.daylightStartMonth, c.daylightStartMonth);
        EXPECT_EQ(f.daylightInForce, c.daylightInForce);
    }
}

// A leading ':' and a zoneinfo path prefix, posix/ included, are stripped to the bare zone name;
// an empty TZ gives UTC.
TEST(SystemTimeZone, ZoneNameFromTheTZVariable) {
    struct Case {
        const char* tz;
        const char* name;
    } cases[] = {
        {"Australia/Sydney", "Australia/Sydney"},
        {":Australia/Adelaide", "Australia/Adelaide"},
        {"/usr/share/zoneinfo/Australia/Hobart", "Australia/Hobart"},
        {":/usr/share/zoneinfo/posix/Australia/Melbourne", "Australia/Melbourne"},
        {"", "UTC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz);
        ZoneGuard guard(c.tz);
        EXPECT_EQ(SystemTimeZone::ZoneName(), c.name);
    }
    ZoneGuard guard("/usr/share/zoneinfo/Australia/Hobart");
    // A path-form TZ still maps to the Australian name, so the path is stripped before the name is
    // looked up.
    EXPECT_EQ(SystemTimeZone::FactsAt(Unix(2024, 1, 15)).standardName, "AUS Eastern Standard Time");
}

// Matching is exact and case-sensitive: "australia/sydney" gives "". Alias zones such as NSW and
// South map like their cities, while Darwin, Perth, Lord_Howe, non-Australian zones and "" give
// the empty name.
TEST(SystemTimeZone, AustralianStandardNames) {
    for (const char* zone : {"Australia/Adelaide", "Australia/South", "Australia/Broken_Hill"})
        EXPECT_EQ(AustralianStandardName(zone), "Cen. Australia Standard Time") << zone;
    for (const char* zone : {"Australia/Sydney", "Australia/Melbourne", "Australia/Canberra", "Australia/Hobart",
                             "Australia/Brisbane", "Australia/NSW", "Australia/ACT", "Australia/Victoria",
                             "Australia/Tasmania", "Australia/Queensland", "Australia/Lindeman", "Australia/Currie"})
        EXPECT_EQ(AustralianStandardName(zone), "AUS Eastern Standard Time") << zone;
    for (const char* zone :
         {"Australia/Darwin", "Australia/Perth", "Australia/Lord_Howe", "australia/sydney", "Pacific/Auckland", ""})
        EXPECT_EQ(AustralianStandardName(zone), "") << zone;
}
