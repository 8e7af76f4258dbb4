#pragma once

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
