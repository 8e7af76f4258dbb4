/*
 * Turns a date-range shortcut name into a start and end at a given moment. It first matches the
 * upper-cased name against fixed phrases, then against day-count phrases generated from two small
 * tables. The same helpers and tables build the list of names the dialogs show, so the generated
 * names that are listed and those that are recognised come from one source. It also converts a
 * picker value to UTC for one of three zones, and gives the machine zone's name with "Local" as
 * fallback.
 */
#include "import/RelativeDateRange.h"

#include <cmath>

#include "base/TextForms.h"
#include "import/TimeUtils.h"
#include "platform/Clock.h"
#include "platform/TimeZone.h"

namespace {

using Range = std::pair<DateTime, DateTime>;

// Spans for the "LAST n DAYS" phrases; 7 is matched on its own in RelativeDateRange and is not
// among them.
constexpr int kSpanDays[] = {30, 45, 60, 90, 120, 180};
constexpr int kAgoDays[] = {3, 5, 7};

std::string LastDays(int n) { return "LAST " + std::to_string(n) + " DAYS"; }
// DaysAgo(60, 5) gives "60 DAYS 5 DAYS AGO".
std::string DaysAgo(int n, int k) { return std::to_string(n) + " DAYS " + std::to_string(k) + " DAYS AGO"; }

// The start of the hour and of the minute of `t` (seconds dropped).
DateTime HourOf(DateTime t) { return t.date().addSeconds(t.hour() * 3600LL); }
// At 14:37:45, HourOf gives 14:00:00 and MinuteOf gives 14:37:00.
DateTime MinuteOf(DateTime t) { return t.date().addSeconds(t.hour() * 3600LL + t.minute() * 60LL); }

// The first month (1, 4, 7 or 10) of the quarter that holds `month`.
int QuarterStartMonth(int month) { return 3 * ((month - 1) / 3) + 1; }

// Tries each span n in its plain "LAST n DAYS" form and then in its three "n DAYS k DAYS AGO"
// forms, 24 phrases in all. For "60 DAYS 5 DAYS AGO" on day D the range is D-65 to D-5.
std::optional<Range> DayCountRange(const std::string& s, DateTime day) {
    for (const int n : kSpanDays) {
        if (s == LastDays(n)) return Range{day.addDays(-n), day};
        for (const int k : kAgoDays) {
            if (s == DaysAgo(n, k)) return Range{day.addDays(-n - k), day.addDays(-k)};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::pair<DateTime, DateTime>> RelativeDateRange(const std::string& setting, DateTime now) {
    const std::string s = TextForms::Upper(setting);
    const DateTime day = now.date();
    const int y = now.year();
    const int m = now.month();

    // At 14:37 this gives 13:00 to 14:00, the last whole hour.
    if (s == "LAST HOUR") return Range{HourOf(now).addSeconds(-3600), HourOf(now)};
    // Today ends at the current minute, not at midnight.
    if (s == "TODAY") return Range{day, MinuteOf(now)};
    if (s == "YESTERDAY") return Range{day.addDays(-1), day};
    if (s == "YESTERDAY AND TODAY") return Range{day.addDays(-1), MinuteOf(now)};
    if (s == "LAST 7 DAYS") return Range{day.addDays(-7), day};
    if (s == "LAST MONTH") {
        // On 15 March this gives 1 February to 1 March.
        const DateTime start = DateTime::fromParts(y, m, 1).addMonths(-1);
        return Range{start, start.addMonths(1)};
    }
    if (s == "MONTH TO DATE") return Range{DateTime::fromParts(y, m, 1), day};
    if (s == "LAST QUATER" || s == "LAST QUARTER") {
        // The quarter (and its year) of the date three months back.
        const DateTime back = DateTime::fromParts(y, m, 1).addMonths(-3);
        // In February 2024 the date three months back is November 2023, so first = 10, last = 12,
        // and the range runs from 1 October to 31 December 2023. A January to March "now"
        // therefore gives the previous year's last quarter.
        const int first = QuarterStartMonth(back.month());
        const int last = first + 2;
        return Range{DateTime::fromParts(back.year(), first, 1),
                     DateTime::fromParts(back.year(), last, DaysInMonth(back.year(), last))};
    }
    if (s == "QUATER TO DATE" || s == "QUARTER TO DATE")
        return Range{DateTime::fromParts(y, QuarterStartMonth(m), 1), day};
    if (s == "LAST YEAR") return Range{DateTime::fromParts(y - 1, 1, 1), DateTime::fromParts(y, 1, 1)};
    if (s == "YEAR TO DATE") return Range{DateTime::fromParts(y, 1, 1), day};
    // Starts at 1 January 1970 whatever `now` is.
    if (s == "ALL") return Range{DateTime::fromParts(1970, 1, 1), MinuteOf(now)};
    return DayCountRange(s, day);
}

const std::vector<std::string>& RelativeDateSettings() {
    // Built once, on first call, as a function-local static. It holds 11 fixed names, 6 "LAST n
    // DAYS", 18 "n DAYS k DAYS AGO" and "ALL", 36 entries in all.
    static const std::vector<std::string> settings = [] {
        std::vector<std::string> v{"LAST HOUR",      "TODAY",      "YESTERDAY",     "YESTERDAY AND TODAY",
                                   "LAST 7 DAYS",    "LAST MONTH", "MONTH TO DATE", "LAST QUATER",
                                   "QUATER TO DATE", "LAST YEAR",  "YEAR TO DATE"};
        for (const int n : kSpanDays) v.push_back(LastDays(n));
        for (const int n : kSpanDays) {
            for (const int k : kAgoDays) v.push_back(DaysAgo(n, k));
        }
        v.emplace_back("ALL");
        return v;
    }();
    return settings;
}

DateTime RangeValueToUtc(DateTime value, RangeZone zone, double collectTzOffMinutes, const ITimeZone& interfaceZone) {
    switch (zone) {
        case RangeZone::Utc:
            return value;
        case RangeZone::Collector:
            // An offset no zone can have (not a number, beyond a year) moves
            // nothing rather than producing a date out of range.
            if (!std::isfinite(collectTzOffMinutes) || std::fabs(collectTzOffMinutes) > 366.0 * 1440.0) return value;
            // A collector at +600 minutes moves a value back 36000 seconds; llround takes
            // fractional minutes to the nearest second.
            return value.addSeconds(-std::llround(collectTzOffMinutes * 60.0));
        case RangeZone::Interface:
            // The conversion of a given local date does not read the clock.
            return TimeUtils(interfaceZone, SystemClock::instance()).ToUTC(value);
    }
    // Reached only for a value outside the three enumerators.
    return value;
}

std::string InterfaceZoneName(const ITimeZone& zone) {
    try {
        // Any exception while reading the zone facts lands in the catch and gives "Local".
        const std::string name = TimeUtils::CutAtNul(zone.Facts().standardName);
        return name.empty() ? std::string("Local") : name;
    } catch (...) {
        return "Local";
    }
}
