#pragma once

#include <cstdint>
#include <string>

// What the program needs to know about the machine's time zone, in the terms
// of its own offset arithmetic: biases in minutes with UTC = local + bias.
struct TimeZoneFacts {
    std::int32_t bias = 0;          // standard time: UTC minus local, minutes
    std::string standardName;       // the zone's standard-time name
    std::int32_t daylightBias = 0;  // added to bias in daylight time (-60 for one hour)
    int daylightStartMonth = 0;     // month daylight time begins in, 1-12; 0: no daylight time
    bool daylightInForce = false;   // daylight time applies now
};

// The machine's time zone, passed in so that tests can use a fake one.
class ITimeZone {
public:
    virtual ~ITimeZone() = default;
    virtual TimeZoneFacts Facts() const = 0;
};

// The zone of the process from the system's time-zone data (the TZ variable,
// else /etc/localtime).
class SystemTimeZone : public ITimeZone {
public:
    TimeZoneFacts Facts() const override;
    static const SystemTimeZone& instance();

    // The facts as they stand at a moment (seconds since 1970-01-01 UTC);
    // the daylight start month is that of the moment's local year.
    static TimeZoneFacts FactsAt(long long unixSeconds);
    // The zone's name in the time-zone database ("Australia/Sydney"), from
    // TZ, the /etc/localtime link or /etc/timezone; "" when none names one.
    static std::string ZoneName();
};

// The standard names two Australian zones carry on the platform the program
// first ran on, for the zone names of the time-zone database that keep those
// rules: "Cen. Australia Standard Time" for Adelaide, "AUS Eastern Standard
// Time" for the eastern states. "" for any other zone.
std::string AustralianStandardName(const std::string& zoneName);
