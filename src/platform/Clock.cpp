#include "platform/Clock.h"

#include <ctime>

DateTime LocalFromUnix(long long unixSeconds) {
    const std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return DateTime::fromParts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                               tm.tm_sec > 59 ? 59 : tm.tm_sec);
}

DateTime SystemClock::Now() const { return LocalFromUnix(static_cast<long long>(std::time(nullptr))); }

const SystemClock& SystemClock::instance() {
    static const SystemClock clock;
    return clock;
}
