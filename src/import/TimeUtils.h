#pragma once

#include <cstdint>
#include <string>

#include "base/DateTime.h"

class IClock;
class ITimeZone;

// Local time to UTC by the machine's zone with the program's own
// daylight-saving rules: the Australian season for the two Australian zones,
// the US season for every other zone.
class TimeUtils {
public:
    TimeUtils(const ITimeZone& zone, const IClock& clock) : zone_(zone), clock_(clock) {}

    // Now, in UTC.
    DateTime ToUTC() const;
    // A local date in UTC.
    DateTime ToUTC(DateTime local) const;
    // Local time minus UTC, in seconds, now.
    std::int32_t UtcOffsetSeconds() const;
    // Local time minus UTC, in seconds, at a local date.
    std::int32_t UtcOffsetSeconds(DateTime local) const;

    // From the first Sunday on or after 1 October (00:00) to the first
    // Sunday on or after 1 April (00:00), both ends included.
    static bool IsAustralianSummerTime(DateTime x);
    // From 2007: the first Sunday on or after 8 March, 02:00, up to the
    // first Sunday on or after 1 November, 02:00; before 2007: the first
    // Sunday on or after 1 April, 02:00, up to the last Sunday of October,
    // 02:00. The end is excluded.
    static bool IsUSSummerTime(DateTime x);
    // The text up to its first NUL character.
    static std::string CutAtNul(const std::string& text);

private:
    const ITimeZone& zone_;
    const IClock& clock_;
};
