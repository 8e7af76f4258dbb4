#pragma once

#include <cstdint>

#include "base/DateTime.h"

// The wall clock, in local time. Passed in so that tests can set the time.
class IClock {
public:
    virtual ~IClock() = default;
    virtual DateTime Now() const = 0;
};

class SystemClock : public IClock {
public:
    DateTime Now() const override;
    static const SystemClock& instance();
};

// Local time of a moment given as seconds since 1970-01-01 UTC.
DateTime LocalFromUnix(long long unixSeconds);

// A moment as seconds since 1970-01-01 UTC, with the local zone's offset
// from UTC at that moment (east positive, in seconds).
struct ZonedTime {
    std::int64_t unixSeconds = 0;
    std::int32_t utcOffsetSeconds = 0;
    friend constexpr bool operator==(ZonedTime, ZonedTime) = default;
};

// The system's time now, with the offset of the machine's zone.
ZonedTime ZonedNow();
