/*
 * Converts local times to UTC from the zone's bias values. For "now", the zone's in-force flag
 * decides daylight saving; for a given local date, fixed Australian or US season rules decide it.
 * The Sunday helpers place the season edges, and each conversion subtracts the resulting offset
 * from the local time.
 */
#include "import/TimeUtils.h"

#include "platform/Clock.h"
#include "platform/TimeZone.h"

namespace {

constexpr int kSunday = 1;

// The first Sunday on or after the given day, at `hour`.
DateTime SundayOnOrAfter(int year, int month, int day, int hour) {
    DateTime d = DateTime::fromParts(year, month, day);
    // With Sunday as 1, if 1 October is weekday 4 the step is (1 - 4 + 7) % 7 = 4 days, to the
    // 5th; a Sunday itself steps 0.
    d = d.addDays((kSunday - d.weekday() + 7) % 7);
    return d.addMinutes(hour * 60);
}

// The last Sunday on or before the given day, at `hour`.
DateTime SundayOnOrBefore(int year, int month, int day, int hour) {
    DateTime d = DateTime::fromParts(year, month, day);
    // If 31 October is weekday 4 the step is (4 - 1 + 7) % 7 = 3 days back, to the 28th.
    d = d.addDays(-((d.weekday() - kSunday + 7) % 7));
    return d.addMinutes(hour * 60);
}

std::string TrimSpaces(const std::string& s) {
    const size_t first = s.find_first_not_of(' ');
    // A text of only spaces becomes empty; other whitespace is kept.
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

}  // namespace

bool TimeUtils::IsAustralianSummerTime(DateTime x) {
    const int y = x.year();
    // January to September belong to the season that began the October before, so February 2024 is
    // checked against October 2023 to April 2024.
    const int startYear = x.month() >= 10 ? y : y - 1;
    const DateTime start = SundayOnOrAfter(startYear, 10, 1, 0);
    const DateTime end = SundayOnOrAfter(startYear + 1, 4, 1, 0);
    return start <= x && x <= end;
}

bool TimeUtils::IsUSSummerTime(DateTime x) {
    const int y = x.year();
    DateTime start, end;
    if (y < 2007) {
        start = SundayOnOrAfter(y, 4, 1, 2);
        end = SundayOnOrBefore(y, 10, 31, 2);
    } else {
        start = SundayOnOrAfter(y, 3, 8, 2);
        end = SundayOnOrAfter(y, 11, 1, 2);
    }
    return start <= x && x < end;
}

std::string TimeUtils::CutAtNul(const std::string& text) {
    const size_t nul = text.find('\0');
    return nul == std::string::npos ? text : text.substr(0, nul);
}

std::int32_t TimeUtils::UtcOffsetSeconds() const {
    const TimeZoneFacts f = zone_.Facts();
    const std::int32_t base = -f.bias * 60;
    // With bias -600 the base is +36000 s. A zone with no daylight rule (start month 0), or with
    // none in force, keeps the base.
    if (!f.daylightInForce || f.daylightStartMonth == 0) return base;
    return base - f.daylightBias * 60;
}

std::int32_t TimeUtils::UtcOffsetSeconds(DateTime local) const {
    const TimeZoneFacts f = zone_.Facts();
    const std::int32_t base = -f.bias * 60;
    const std::string name = TrimSpaces(CutAtNul(f.standardName));
    // Only these two names take the Australian rule, compared after cutting at NUL and trimming
    // spaces.
    const bool australian = name == "Cen. Australia Standard Time" || name == "AUS Eastern Standard Time";
    const bool summer = australian ? IsAustralianSummerTime(local) : IsUSSummerTime(local);
    return summer ? base - f.daylightBias * 60 : base;
}

DateTime TimeUtils::ToUTC() const { return clock_.Now().addSeconds(-UtcOffsetSeconds()); }

DateTime TimeUtils::ToUTC(DateTime local) const { return local.addSeconds(-UtcOffsetSeconds(local)); }
